#pragma once

#include <cstdint>
#include <optional>

#include "prismark/draw/vertex_constants.h"
#include "qor/base/binary_writer.h"
#include "qor/base/file.h"

namespace prismark {

// PMX_MOTION_DUMP=file[,first frame|auto[,frames]] records what object motion is given to match.
// With "auto" the recording starts once matching has been slow for a while.
class MotionDump {
 public:
  MotionDump();

  void AddDraw(uint64_t key, const VertexConstants& constants);
  void EndFrame(double matching_ms);

 private:
  bool recording() const { return file_ && first_frame_ && frame_ >= *first_frame_; }

  qor::filesystem::UniqueFile file_;
  qor::BinaryWriter pending_{std::endian::little};
  std::optional<uint64_t> first_frame_ = 0;
  uint64_t frame_count_ = 300;
  uint64_t frame_ = 0;
  uint32_t slow_frames_ = 0;
};

}  // namespace prismark

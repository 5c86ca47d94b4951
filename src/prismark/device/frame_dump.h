#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prismark/gfx/context.h"
#include "qor/base/clock.h"

namespace prismark {

// Writes presented frames to numbered ".bgra" files: width and height as little-endian words,
// then the rows from the top, four bytes a pixel. Renderer thread only.
class FrameDump {
 public:
  // `setting` is "folder,start seconds,frames[,step]"; anything shorter dumps nothing.
  explicit FrameDump(std::string_view setting = {});

  // Whether the frame that is about to be presented is to be dumped. The first call starts the
  // clock.
  bool Due();
  // Waits until the device is idle.
  void Dump(gfx::Context* context, gfx::Texture* back_buffer, uint64_t present);

 private:
  bool EnsureStaging(gfx::Context* context, const gfx::Texture& back_buffer);
  bool Write(gfx::Context* context, gfx::Texture& back_buffer, const std::string& path);
  std::vector<uint8_t> Encode(const gfx::TextureData& pixels) const;

  std::string folder_;
  double start_seconds_ = -1;
  int32_t frames_ = 0;
  uint32_t step_ = 2;

  std::optional<qor::Clock::time_point> clock_start_;
  int32_t dumped_ = 0;
  int32_t written_ = 0;
  gfx::Ref<gfx::Texture> staging_;
};

}  // namespace prismark

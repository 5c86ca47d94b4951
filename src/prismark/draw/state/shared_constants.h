#pragma once

#include <array>
#include <optional>

#include "prismark/device/device.h"
#include "prismark/draw/pipelines/pipeline_cache.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/spirv/system_constants.h"

namespace prismark {

// The uniform blocks that both stages of a draw read.
struct SharedConstants {
  using BoolLoop = std::array<uint32_t, qor::graphics::regno::kBoolLoopConstants.count>;
  using Fetch = std::array<qor::graphics::xenos::yu_gpu_texture_fetch_t,
                           qor::graphics::xenos::kTextureFetchConstantCount>;

  qor::graphics::YuSystemConstants system;
  BoolLoop bool_loop{};
  Fetch fetch{};
};

// Everything that fills their buffers goes through here, so it knows what they hold.
class SharedConstantsUploader {
 public:
  // Without guest memory; false when a buffer cannot be made.
  static bool CreateBuffers(gfx::RenderDevice* device, PipelineBuffers& buffers);

  // False when the frame's memory for constants is used up.
  bool Upload(const Device& device, const PipelineBuffers& buffers,
              const SharedConstants& constants);

 private:
  SharedConstants::BoolLoop bool_loop_{};
  std::optional<uint64_t> bool_loop_frame_;
};

}  // namespace prismark

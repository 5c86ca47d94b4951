// The compute shaders that write a host render target's samples into the EDRAM buffer, one sample
// in each invocation. Set 0 is the buffer, and set 1 the target.
#pragma once

#include <cstdint>
#include <vector>

#include "qor/graphics/vulkan/render_target/config.h"

namespace qor::graphics::vulkan {

// One word (ToWord).
struct DumpPipelineKey {
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t resource_format : 4 = 0;
  uint32_t is_depth : 1 = 0;
  uint32_t unused0 : 25 = 0;

  static DumpPipelineKey For(RenderTargetKey target) {
    return DumpPipelineKey{target.msaa_samples, target.resource_format, target.is_depth};
  }
  // The target without its place in EDRAM.
  RenderTargetKey target() const {
    return RenderTargetKey{
        .msaa_samples = msaa_samples, .is_depth = is_depth, .resource_format = resource_format};
  }
};

// The push constants, a word each, in tiles.
struct DumpPitches {
  uint32_t dispatch_pitch : 10 = 0;
  uint32_t source_pitch : 10 = 0;
  uint32_t unused0 : 12 = 0;
};
struct DumpOffsets {
  uint32_t dispatch_first_tile : 12 = 0;
  uint32_t source_base_tiles : 11 = 0;
  uint32_t unused0 : 9 = 0;
};

// In samples; a tile holds whole groups at every scale.
inline constexpr uint32_t kDumpGroupWidth = 8;
inline constexpr uint32_t kDumpGroupHeight = 16;

std::vector<uint32_t> BuildDumpShader(const RenderTargetConfig& config, DumpPipelineKey key);

}  // namespace qor::graphics::vulkan

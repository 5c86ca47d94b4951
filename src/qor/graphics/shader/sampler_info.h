#pragma once

#include <cstdint>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/shader/instructions.h"

namespace qor::graphics {

// The sampler state of one texture fetch: the instruction's choices over the fetch constant's.
struct SamplerInfo {
  xenos::TextureFilter min_filter;
  xenos::TextureFilter mag_filter;
  xenos::TextureFilter mip_filter;
  xenos::ClampMode clamp_u;
  xenos::ClampMode clamp_v;
  xenos::ClampMode clamp_w;
  xenos::AnisoFilter aniso_filter;
  uint32_t border_color;
  float lod_bias;
  uint32_t mip_min_level;
  uint32_t mip_max_level;

  static bool Prepare(const xenos::yu_gpu_texture_fetch_t& fetch_constant,
                      const ParsedTextureFetchInstruction& instruction, SamplerInfo* out);

  uint64_t hash() const;
};
static_assert(sizeof(SamplerInfo) == 44, "the hash covers the fields and no padding");

}  // namespace qor::graphics

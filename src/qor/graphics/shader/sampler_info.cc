/*
 * Merges a texture fetch instruction with its fetch constant into one sampler state and hashes
 * that state. `Prepare` assigns the whole structure, and `hash` then reads its raw bytes, so
 * states with equal bytes get equal hashes.
 */
#include "qor/graphics/shader/sampler_info.h"

#include <xxhash.h>

namespace qor::graphics {
namespace {

// `kUseFetchConst` in the instruction defers to the constant; any other choice overrides it.
template <typename Filter>
Filter Resolve(Filter from_instruction, Filter from_constant) {
  return from_instruction == Filter::kUseFetchConst ? from_constant : from_instruction;
}

}  // namespace

bool SamplerInfo::Prepare(const xenos::yu_gpu_texture_fetch_t& fetch_constant,
                          const ParsedTextureFetchInstruction& instruction, SamplerInfo* out) {
  const auto& attributes = instruction.attributes;
  *out = {.min_filter = Resolve(attributes.min_filter, fetch_constant.min_filter),
          .mag_filter = Resolve(attributes.mag_filter, fetch_constant.mag_filter),
          .mip_filter = Resolve(attributes.mip_filter, fetch_constant.mip_filter),
          .clamp_u = fetch_constant.clamp_x,
          .clamp_v = fetch_constant.clamp_y,
          .clamp_w = fetch_constant.clamp_z,
          .aniso_filter = Resolve(attributes.aniso_filter, fetch_constant.aniso_filter),
          .border_color = static_cast<uint32_t>(fetch_constant.border_color),
          .lod_bias = static_cast<float>(fetch_constant.lod_bias) *
                      xenos::yu_gpu_texture_fetch_t::kLodBiasUnit,
          .mip_min_level = fetch_constant.mip_min_level,
          .mip_max_level = fetch_constant.mip_max_level};
  // Nothing above can fail, so the result is the same for every input.
  return true;
}

// Depends on the structure having no padding, whose bytes could differ between equal states.
uint64_t SamplerInfo::hash() const { return XXH3_64bits(this, sizeof(*this)); }

}  // namespace qor::graphics

/*
 * Turns a guest fetch constant and a shader's sampler binding into a host sampler. Get looks first
 * in a small table of recent requests, and only on a mismatch works out the description and
 * searches the map by it. Different requests that come to the same description therefore share one
 * sampler. The map never drops an entry, which keeps the raw pointers in the recent table valid.
 */
#include "prismark/draw/textures/samplers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qor/graphics/guest/texture_util.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
namespace texture_util = qor::graphics::texture_util;
using xenos::AnisoFilter;
using xenos::TextureFilter;

struct Filters {
  TextureFilter mag{}, min{}, mip{};
  AnisoFilter aniso{};
};

// The shader's own choice wins unless it defers to the fetch constant.
template <typename Filter>
Filter Choose(Filter of_shader, Filter of_constant) {
  return of_shader == Filter::kUseFetchConst ? of_constant : of_shader;
}

Filters ChooseFilters(const SamplerRequest& request, bool has_mips) {
  // Zero values throughout mean no filtering; the zero aniso level also comes out of
  // AnisotropyRatio as 0.
  if (request.packed) return Filters();
  Filters filters{Choose(request.binding.mag_filter, request.fetch.mag_filter),
                  Choose(request.binding.min_filter, request.fetch.min_filter),
                  Choose(request.binding.mip_filter, request.fetch.mip_filter),
                  Choose(request.binding.aniso_filter, request.fetch.aniso_filter)};
  const auto wanted = static_cast<AnisoFilter>(request.anisotropic_override);
  // The override applies only where the guest already filters linearly and has more than one
  // level, so point-sampled textures keep their look.
  if (wanted <= AnisoFilter::kMax_16_1 && has_mips && filters.mag == TextureFilter::kLinear &&
      filters.min == TextureFilter::kLinear && filters.mip <= TextureFilter::kLinear) {
    filters.aniso = wanted;
  }
  return filters;
}

// 0 for none.
uint32_t AnisotropyRatio(AnisoFilter filter, uint32_t max_anisotropy) {
  const auto level = static_cast<uint32_t>(std::min(filter, AnisoFilter::kMax_16_1));
  // Level 0 gives 1 / 2, which is 0, level 1 gives 1 and level 3 gives 4. The host's limit is
  // rounded down to a power of two, so a limit of 12 allows 8.
  return std::min((1u << level) / 2, std::bit_floor(std::max(max_anisotropy, 1u)));
}

gfx::AddressMode AddressModeOf(xenos::ClampMode mode) {
  using enum gfx::AddressMode;
  // Indexed by the guest's value from 0 to 7, so the order matters. Each odd mode becomes plain
  // mirroring, whatever it does beyond the mirrored part.
  constexpr gfx::AddressMode kModes[] = {kWrap,  kMirror, kClamp,  kMirror,
                                         kClamp, kMirror, kBorder, kMirror};
  return kModes[static_cast<uint32_t>(mode)];
}

}  // namespace

gfx::SamplerDesc DescribeSampler(const SamplerRequest& request, uint32_t max_anisotropy) {
  xenos::ClampMode clamp_x, clamp_y, clamp_z;
  texture_util::GetClampModesForDimension(request.fetch, clamp_x, clamp_y, clamp_z);
  uint32_t lowest_level, highest_level;
  texture_util::GetSubresourcesFromFetchConstant(request.fetch, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, &lowest_level, &highest_level);
  // The highest level serves only to tell whether there are mips; it does not limit max_lod.
  const Filters filters = ChooseFilters(request, highest_level > lowest_level);
  const uint32_t anisotropy = AnisotropyRatio(filters.aniso, max_anisotropy);
  const auto host_filter = [anisotropy](TextureFilter filter) {
    // With anisotropy on, all three filters become linear, even one that the guest set to point.
    return anisotropy != 0 || filter == TextureFilter::kLinear ? gfx::Filter::kLinear
                                                               : gfx::Filter::kPoint;
  };
  const bool white = request.fetch.border_color == xenos::BorderColor::kOpaqueWhite;
  const auto min_lod = static_cast<float>(lowest_level);
  return {.min_filter = host_filter(filters.min),
          .mag_filter = host_filter(filters.mag),
          .mip_filter = host_filter(filters.mip),
          .address_u = AddressModeOf(clamp_x),
          .address_v = AddressModeOf(clamp_y),
          .address_w = AddressModeOf(clamp_z),
          .border = white ? gfx::BorderColor::kWhite : gfx::BorderColor::kTransparentBlack,
          .max_anisotropy = anisotropy,
          .lod_bias = request.lod_bias,
          .min_lod = min_lod,
          // The quarter keeps minification and magnification apart.
          .max_lod = filters.mip == TextureFilter::kBaseMap ? min_lod + 0.25f : VK_LOD_CLAMP_NONE};
}

gfx::Sampler* Samplers::Get(const SamplerRequest& request) {
  const uint32_t binding_key = qor::graphics::ToWord(request.binding) | request.packed << 14;
  // The top seven bits of the 32-bit product pick one of 128 slots. The fetch constant is not
  // hashed, so requests that differ only there push each other out.
  Recent& recent = recent_[binding_key * 0x9E3779B1 >> (32 - kRecentLog2)];
  // The sampler is tested first because the request in an empty slot means nothing. Comparing
  // bytes can at worst miss an equal request, which costs a search of the map.
  if (!recent.sampler || std::memcmp(&recent.request, &request, sizeof(request)) != 0) {
    recent = {request, FindSampler(request)};
  }
  return recent.sampler;
}

gfx::Sampler* Samplers::FindSampler(const SamplerRequest& request) {
  const gfx::SamplerDesc desc = DescribeSampler(request, device_->info().max_anisotropy);
  const auto [entry, is_new] = samplers_.try_emplace(desc);
  if (is_new) entry->second = device_->CreateSampler("Prismark sampler", desc);
  return entry->second;
}

}  // namespace prismark

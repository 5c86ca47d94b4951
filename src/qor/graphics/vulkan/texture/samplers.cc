/*
 * Turns a guest fetch instruction and its constant into a compact sampler key, and keeps Vulkan
 * samplers by that key. GetSamplerParameters reduces the request to what the host can do, so that
 * requests with the same outcome get the same key. UseSampler looks the key up, or creates the
 * sampler after evicting the oldest one at the limit. The list holds the samplers in order of last
 * use and the map points into it, so both change together. Submission numbers tell when the GPU
 * has finished with a sampler and it may be destroyed.
 */
#include "qor/graphics/vulkan/texture/samplers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>

#include "qor/graphics/flags/flags.h"
#include "qor/graphics/texture/texture_cache.h"
#include "qor/logging/log.h"

// Read when a sampler is created, so those already in the cache keep the mode they were made with.
QOR_DEFINE_BOOL(non_seamless_cube_map, false, "GPU", "Use non-seamless cube map sampling");

namespace qor::graphics::vulkan {
namespace {

using xenos::AnisoFilter;
using xenos::ClampMode;
using xenos::TextureFilter;

// Left to the presenter and the rest of the backend.
constexpr uint32_t kReservedSamplerCount = 20;

// By ClampMode.
constexpr VkSamplerAddressMode kAddressModeMap[] = {
    VK_SAMPLER_ADDRESS_MODE_REPEAT,          VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT,
    VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,   VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE,
    VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,   VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE,
    VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE,
};

uint32_t GetSamplerLimit(const VulkanDevice::Properties& device) {
  // Raising the device's limit to the reserve first keeps the unsigned difference from wrapping:
  // 4000 leaves 3980, and 16 leaves 0.
  return std::max(device.maxSamplerAllocationCount, kReservedSamplerCount) - kReservedSamplerCount;
}

// A software driver filters anisotropically at a fraction of its speed, and older ones put texels
// of the wrong place into the picture (the letters of an atlas lose strokes and gain their
// neighbours'), so it filters trilinearly.
AnisoFilter GetMaxAnisotropy(const VulkanDevice::Properties& device) {
  if (!device.samplerAnisotropy || device.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
    return AnisoFilter::kDisabled;
  }
  const auto ratio = static_cast<uint32_t>(std::clamp(device.maxSamplerAnisotropy, 1.0f, 16.0f));
  // The enumerators count powers of two from 1, with 0 for disabled: a ratio of 16 gives 5, and 12
  // gives 4, which is 8:1. GetCreateInfo reverses this.
  return static_cast<AnisoFilter>(std::bit_width(ratio));
}

template <typename Filter>
Filter Choose(Filter from_instruction, Filter from_constant) {
  // The instruction wins unless it defers to the constant.
  return from_instruction == Filter::kUseFetchConst ? from_constant : from_instruction;
}

// A texture can mix signed and unsigned components, which are read through different host formats.
// Each format in use has to be filterable; one that no component uses does not matter. An invalid
// key counts as not filterable.
bool IsLinearFilterable(const xenos::yu_gpu_texture_fetch_t& fetch, const HostFormats& formats) {
  TextureKey key;
  uint8_t signs;
  TextureCache::BindingInfoFromFetchConstant(fetch, key, &signs);
  if (!key.is_valid) return false;
  const HostFormatPair& pair = formats.GetHostFormatPair(key);
  return (!texture_util::IsAnySignNotSigned(signs) || pair.unsigned_format.linear_filterable) &&
         (!texture_util::IsAnySignSigned(signs) || pair.signed_format.linear_filterable);
}

VkFilter GetFilter(bool linear) { return linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// With a standard border colour.
VkSamplerCreateInfo GetCreateInfo(SamplerParameters parameters) {
  const auto anisotropy = static_cast<uint32_t>(parameters.aniso_filter);
  const auto min_lod = static_cast<float>(parameters.mip_min_level);
  return {.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
          .magFilter = GetFilter(parameters.mag_linear),
          .minFilter = GetFilter(parameters.min_linear),
          .mipmapMode = parameters.mip_linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                              : VK_SAMPLER_MIPMAP_MODE_NEAREST,
          .addressModeU = kAddressModeMap[static_cast<size_t>(parameters.clamp_x)],
          .addressModeV = kAddressModeMap[static_cast<size_t>(parameters.clamp_y)],
          .addressModeW = kAddressModeMap[static_cast<size_t>(parameters.clamp_z)],
          .anisotropyEnable = anisotropy != 0,
          .maxAnisotropy = anisotropy != 0 ? static_cast<float>(1u << (anisotropy - 1)) : 1.0f,
          .minLod = min_lod,
          // A quarter of a level keeps minification apart from magnification.
          .maxLod = parameters.mip_base_map ? min_lod + 0.25f : VK_LOD_CLAMP_NONE,
          .borderColor = parameters.border_color == xenos::BorderColor::kOpaqueWhite
                             ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE
                             : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK};
}

// Chroma is neutral at 0.5 and luma black at 0, and the two layouts differ in which channel holds
// the luma. Called for the other colours too, but the result is then left unused.
VkClearColorValue GetLumaChromaBlack(xenos::BorderColor color) {
  if (color == xenos::BorderColor::kCrYCbBlack) return {.float32 = {0.5f, 0.0f, 0.5f, 0.0f}};
  return {.float32 = {0.0f, 0.5f, 0.5f, 0.0f}};
}

}  // namespace

SamplerCache::SamplerCache(const VulkanDevice& device)
    : device_(device),
      limit_(GetSamplerLimit(device.properties())),
      max_anisotropy_(GetMaxAnisotropy(device.properties())) {}

// Vulkan has one mirror-once mode, which clamps to the edge and is an optional feature, so the
// three guest variants become that or mirrored repeat. Folding equivalent modes here also keeps
// them from taking separate samplers.
ClampMode SamplerCache::NormalizeClampMode(ClampMode mode) const {
  switch (mode) {
    case ClampMode::kMirrorClampToEdge:
    case ClampMode::kMirrorClampToHalfway:
    case ClampMode::kMirrorClampToBorder:
      return device_.properties().samplerMirrorClampToEdge ? ClampMode::kMirrorClampToEdge
                                                           : ClampMode::kMirroredRepeat;
    case ClampMode::kClampToHalfway:
      return ClampMode::kClampToEdge;
    default:
      return mode;
  }
}

SamplerParameters SamplerCache::GetSamplerParameters(const SpirvShader::SamplerBinding& binding,
                                                     const xenos::yu_gpu_texture_fetch_t& fetch,
                                                     const HostFormats& formats) const {
  SamplerParameters parameters;
  std::array<ClampMode, 3> clamp;
  texture_util::GetClampModesForDimension(fetch, clamp[0], clamp[1], clamp[2]);
  parameters.clamp_x = NormalizeClampMode(clamp[0]);
  parameters.clamp_y = NormalizeClampMode(clamp[1]);
  parameters.clamp_z = NormalizeClampMode(clamp[2]);
  // Without an axis that clamps to the border the colour has no effect, so it stays at the default
  // and does not split the key. Mirrored border clamping does not count, since it was normalized
  // to a mode without a border.
  if (std::ranges::count(clamp, ClampMode::kClampToBorder) != 0) {
    parameters.border_color = fetch.border_color;
  }

  uint32_t min_level, max_level;
  texture_util::GetSubresourcesFromFetchConstant(fetch, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 &min_level, &max_level);
  const TextureFilter mip_filter = Choose(binding.mip_filter, fetch.mip_filter);
  parameters.mip_min_level = min_level;
  parameters.mip_base_map = mip_filter == TextureFilter::kBaseMap;
  // The defaults left in place are nearest filtering and no anisotropy. Clamping, border and mip
  // range hold for such formats too, so they are set before this.
  if (!IsLinearFilterable(fetch, formats)) return parameters;

  parameters.mag_linear = Choose(binding.mag_filter, fetch.mag_filter) == TextureFilter::kLinear;
  parameters.min_linear = Choose(binding.min_filter, fetch.min_filter) == TextureFilter::kLinear;
  parameters.mip_linear = mip_filter == TextureFilter::kLinear;

  AnisoFilter anisotropy = Choose(binding.aniso_filter, fetch.aniso_filter);
  const auto forced = static_cast<AnisoFilter>(FLAGS_anisotropic_override.Get());
  // The override needs at least two mip levels and linear minification and magnification, so
  // point-sampled textures stay sharp. A value above kMax_16_1 leaves the guest's choice alone.
  if (forced <= AnisoFilter::kMax_16_1 && max_level > min_level &&
      mip_filter <= TextureFilter::kLinear && parameters.mag_linear && parameters.min_linear) {
    anisotropy = forced;
  }
  // The enumerators rise with the ratio, so the minimum caps the request at the device's level,
  // including when that is disabled.
  parameters.aniso_filter = std::min(anisotropy, max_anisotropy_);
  if (parameters.aniso_filter != AnisoFilter::kDisabled) {
    // Anisotropic sampling goes with linear filters, and setting them here makes requests that
    // differ only in those bits share a sampler.
    parameters.mag_linear = parameters.min_linear = parameters.mip_linear = 1;
  }
  return parameters;
}

VkSampler SamplerCache::UseSampler(SamplerParameters parameters, uint64_t current_submission,
                                   uint64_t completed_submission, bool& has_overflowed) {
  has_overflowed = false;
  if (const auto found = samplers_.find(parameters); found != samplers_.end()) {
    const auto sampler = found->second;
    // The first use in a submission moves the entry to the end, and further ones leave it there.
    // As submission numbers grow, the list stays sorted by them. Splicing moves the node itself,
    // so the iterator in the map remains valid.
    if (sampler->last_used_submission < current_submission) {
      sampler->last_used_submission = current_submission;
      usage_order_.splice(usage_order_.end(), usage_order_, sampler);
    }
    return sampler->sampler.get();
  }

  if (samplers_.size() >= limit_) {
    // With a limit of 0 there is nothing to evict, and waiting would not help, so this is a
    // failure and not an overflow.
    if (usage_order_.empty()) return VK_NULL_HANDLE;
    // The front has the lowest submission, so if it is still in use, so are all the others. Last
    // used in 7 with 6 completed overflows; with 7 completed it can go.
    has_overflowed = usage_order_.front().last_used_submission > completed_submission;
    if (has_overflowed) return VK_NULL_HANDLE;
    EvictOldest();
  }
  Sampler created = CreateSampler(parameters);
  if (!created.sampler) {
    QOR_GPU_LOG_ERROR("VulkanTextureCache: Failed to create the sampler for parameters 0x{:08X}",
                      ToWord(parameters));
    return VK_NULL_HANDLE;
  }
  created.last_used_submission = current_submission;
  custom_border_count_ += created.has_custom_border;
  // List iterators survive changes to other entries, so the map can hold them until the entry
  // itself is evicted.
  samplers_.emplace(parameters, usage_order_.insert(usage_order_.end(), std::move(created)));
  return usage_order_.back().sampler.get();
}

uint64_t SamplerCache::GetSubmissionToAwaitOnSamplerOverflow(uint32_t overflowed_count) const {
  const size_t count = std::min<size_t>(overflowed_count, usage_order_.size());
  // The list is sorted by submission, so waiting for the last of the first `count` frees them all.
  // With last uses 4, 5, 5 and 8, a count of 3 gives 5.
  return count != 0 ? std::next(usage_order_.begin(), count - 1)->last_used_submission : 0;
}

void SamplerCache::EvictOldest() {
  const Sampler& oldest = usage_order_.front();
  custom_border_count_ -= oldest.has_custom_border;
  // The key is read from the list node, so the map entry has to go before the node does.
  samplers_.erase(oldest.parameters);
  usage_order_.pop_front();
}

SamplerCache::Sampler SamplerCache::CreateSampler(SamplerParameters parameters) const {
  const auto& properties = device_.properties();
  VkSamplerCreateInfo info = GetCreateInfo(parameters);
  if (properties.nonSeamlessCubeMap && FLAGS_non_seamless_cube_map.Get()) {
    info.flags |= VK_SAMPLER_CREATE_NON_SEAMLESS_CUBE_MAP_BIT_EXT;
  }
  const VkSamplerCustomBorderColorCreateInfoEXT custom_border{
      .sType = VK_STRUCTURE_TYPE_SAMPLER_CUSTOM_BORDER_COLOR_CREATE_INFO_EXT,
      .customBorderColor = GetLumaChromaBlack(parameters.border_color),
      .format = properties.customBorderColorWithoutFormat ? VK_FORMAT_UNDEFINED
                                                          : VK_FORMAT_R32G32B32A32_SFLOAT};
  // The colour is tested first because asking for a custom border may log a refusal. A refused
  // sampler keeps the transparent black of GetCreateInfo and does not count towards the limit.
  const bool has_custom_border =
      parameters.border_color >= xenos::BorderColor::kCrYCbBlack && CanAddCustomBorder();
  if (has_custom_border) {
    info.pNext = &custom_border;
    info.borderColor = VK_BORDER_COLOR_FLOAT_CUSTOM_EXT;
  }
  return {parameters, Create(device_, info), has_custom_border};
}

bool SamplerCache::CanAddCustomBorder() const {
  const auto& properties = device_.properties();
  // The count goes up in UseSampler once creation has succeeded and down in EvictOldest, so an
  // eviction makes room again.
  if (properties.customBorderColors &&
      custom_border_count_ < properties.maxCustomBorderColorSamplers)
    return true;
  // Static, so the warning appears once in the process, whichever cache and reason come first.
  static std::atomic<bool> custom_border_color_fallback_logged = false;
  if (custom_border_color_fallback_logged.exchange(true)) return false;
  if (properties.customBorderColors) {
    QOR_GPU_LOG_WARN(
        "VulkanTextureCache: maxCustomBorderColorSamplers limit ({}) reached; falling back to "
        "transparent black for additional YCbCr border samplers",
        properties.maxCustomBorderColorSamplers);
  } else {
    QOR_GPU_LOG_WARN(
        "VulkanTextureCache: VK_EXT_custom_border_color support is unavailable; falling back to "
        "transparent black for YCbCr border color sampling");
  }
  return false;
}

}  // namespace qor::graphics::vulkan

#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/spirv/spirv_shader.h"
#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/texture/host_formats.h"

namespace qor::graphics::vulkan {

// All that tells samplers apart.
struct SamplerParameters {
  xenos::ClampMode clamp_x : 3 = {};
  xenos::ClampMode clamp_y : 3 = {};
  xenos::ClampMode clamp_z : 3 = {};
  xenos::BorderColor border_color : 2 = {};
  uint32_t mag_linear : 1 = 0;
  uint32_t min_linear : 1 = 0;
  uint32_t mip_linear : 1 = 0;
  xenos::AnisoFilter aniso_filter : 3 = {};
  uint32_t mip_min_level : 4 = 0;
  // Only the lowest level is sampled.
  uint32_t mip_base_map : 1 = 0;
  uint32_t unused0 : 10 = 0;

  bool operator==(const SamplerParameters& other) const { return ToWord(*this) == ToWord(other); }
  struct Hasher {
    size_t operator()(SamplerParameters parameters) const noexcept { return ToWord(parameters); }
  };
};

// Keeps samplers by their parameters, within the device's limit, by destroying the one used least
// recently. Command processor's thread only.
class SamplerCache {
 public:
  explicit SamplerCache(const VulkanDevice& device);

  // What the fetch instruction and its constant ask for, as far as the host can do it.
  SamplerParameters GetSamplerParameters(const SpirvShader::SamplerBinding& binding,
                                         const xenos::yu_gpu_texture_fetch_t& fetch,
                                         const HostFormats& formats) const;

  // Null with `has_overflowed` when a submission must complete first; null without on a failure.
  VkSampler UseSampler(SamplerParameters parameters, uint64_t current_submission,
                       uint64_t completed_submission, bool& has_overflowed);
  // The submission after which so many samplers can go; 0 for none.
  uint64_t GetSubmissionToAwaitOnSamplerOverflow(uint32_t overflowed_count) const;

 private:
  struct Sampler {
    SamplerParameters parameters;
    Unique<VkSampler> sampler;
    bool has_custom_border = false;
    uint64_t last_used_submission = 0;
  };

  xenos::ClampMode NormalizeClampMode(xenos::ClampMode mode) const;
  Sampler CreateSampler(SamplerParameters parameters) const;
  // Logs the first refusal.
  bool CanAddCustomBorder() const;
  void EvictOldest();

  const VulkanDevice& device_;
  const uint32_t limit_;
  const xenos::AnisoFilter max_anisotropy_;

  // The least recently used first.
  std::list<Sampler> usage_order_;
  std::unordered_map<SamplerParameters, std::list<Sampler>::iterator, SamplerParameters::Hasher>
      samplers_;
  uint32_t custom_border_count_ = 0;
};

}  // namespace qor::graphics::vulkan

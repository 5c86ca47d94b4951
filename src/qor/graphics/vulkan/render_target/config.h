#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/target/render_target_cache.h"
#include "qor/graphics/vulkan/render_target/render_pass_key.h"

namespace qor::graphics::vulkan {

// How the host holds EDRAM, and the formats and sample counts that follow from it. Fixed when the
// render-target cache is initialised (path_choice.h), and from then on read from any thread.
struct RenderTargetConfig {
  RenderTargetCache::Path path = RenderTargetCache::Path::kHostRenderTargets;
  uint32_t scale_x = 1;
  uint32_t scale_y = 1;

  // k_8_8_8_8_GAMMA targets hold linear values in 16 bits a channel.
  bool gamma_linear_unorm16 = false;
  bool d24_unorm_supported = false;
  bool float24_depth_rounding = false;
  bool float24_depth_converted_in_shader = false;
  // Without these, samples 0 and 3 of four stand in for the guest's two.
  bool msaa_2x_attachments_supported = false;
  bool msaa_2x_no_attachments_supported = false;
  bool uint16_transfer_formats_supported = true;
  bool uint32_transfer_formats_supported = true;
  // The counts at which an integer image can be both drawn to and sampled.
  VkSampleCountFlags integer_sample_counts = 0;
  // The fixed-point 16-bit formats are half floats, for want of signed normalised attachments.
  bool rg16_as_sfloat = false;
  bool rgba16_as_sfloat = false;

  bool IsScaled() const { return scale_x > 1 || scale_y > 1; }

  VkSampleCountFlagBits GetSampleCount(xenos::MsaaSamples samples,
                                       bool has_attachments = true) const;
  VkSampleCountFlagBits GetSampleCount(RenderPassKey key) const {
    return GetSampleCount(key.msaa_samples, key.HasAttachments());
  }

  // VK_FORMAT_UNDEFINED for a number that is no format.
  VkFormat GetColorVulkanFormat(xenos::ColorRenderTargetFormat format) const;
  VkFormat GetDepthVulkanFormat(xenos::DepthRenderTargetFormat format) const;
  // The view through which transfers and dumps move a target's bits. It is an integer one where
  // floats would lose codes: NaNs, denormals, the second -1.
  VkFormat GetColorOwnershipTransferVulkanFormat(xenos::ColorRenderTargetFormat format,
                                                 xenos::MsaaSamples samples,
                                                 bool* is_integer = nullptr) const;
  // Whether the host takes the format's 16-bit words as half floats.
  bool IsColor16FormatFloatLike(xenos::ColorRenderTargetFormat format) const;
};

}  // namespace qor::graphics::vulkan

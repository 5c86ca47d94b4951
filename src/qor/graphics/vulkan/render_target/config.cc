/*
 * Translates guest sample counts and render-target formats into the Vulkan ones the host uses for
 * them, steered by the capability flags in the configuration. The lookups change nothing, so one
 * configuration gives the same answers throughout. The choice of a transfer view builds on the
 * others: it checks the host sample count for integer support, and otherwise falls back to the
 * format the target is drawn with.
 */
#include "qor/graphics/vulkan/render_target/config.h"

namespace qor::graphics::vulkan {

using Format = xenos::ColorRenderTargetFormat;

VkSampleCountFlagBits RenderTargetConfig::GetSampleCount(xenos::MsaaSamples samples,
                                                         bool has_attachments) const {
  // One sample needs no capability check. Two samples become four when the host lacks 2x for this
  // kind of pass, so callers must not assume that the host count equals the guest's.
  if (samples == xenos::MsaaSamples::k1X) return VK_SAMPLE_COUNT_1_BIT;
  const bool has_2x =
      has_attachments ? msaa_2x_attachments_supported : msaa_2x_no_attachments_supported;
  return samples == xenos::MsaaSamples::k2X && has_2x ? VK_SAMPLE_COUNT_2_BIT
                                                      : VK_SAMPLE_COUNT_4_BIT;
}

VkFormat RenderTargetConfig::GetColorVulkanFormat(Format format) const {
  // Guest formats that differ only in how they are used share a storage format, and so a single
  // case here.
  switch (xenos::GetStorageColorFormat(format)) {
    case Format::k_8_8_8_8:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case Format::k_8_8_8_8_GAMMA:
      return gamma_linear_unorm16 ? VK_FORMAT_R16G16B16A16_UNORM : VK_FORMAT_R8G8B8A8_UNORM;
    case Format::k_2_10_10_10:
      return VK_FORMAT_A8B8G8R8_UNORM_PACK32;
    case Format::k_16_16:
      return rg16_as_sfloat ? VK_FORMAT_R16G16_SFLOAT : VK_FORMAT_R16G16_SNORM;
    case Format::k_16_16_16_16:
      return rgba16_as_sfloat ? VK_FORMAT_R16G16B16A16_SFLOAT : VK_FORMAT_R16G16B16A16_SNORM;
    case Format::k_16_16_FLOAT:
      return VK_FORMAT_R16G16_SFLOAT;
    case Format::k_2_10_10_10_FLOAT:
    case Format::k_16_16_16_16_FLOAT:
      // A half float has room for the ten-bit float's 3 exponent and 7 mantissa bits, so widening
      // loses nothing.
      return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::k_32_FLOAT:
      return VK_FORMAT_R32_SFLOAT;
    case Format::k_32_32_FLOAT:
      return VK_FORMAT_R32G32_SFLOAT;
    default:
      return VK_FORMAT_UNDEFINED;
  }
}

VkFormat RenderTargetConfig::GetDepthVulkanFormat(xenos::DepthRenderTargetFormat format) const {
  // The guest's float depth has no Vulkan counterpart, so it takes 32-bit float even where D24 is
  // supported.
  return format == xenos::DepthRenderTargetFormat::kD24S8 && d24_unorm_supported
             ? VK_FORMAT_D24_UNORM_S8_UINT
             : VK_FORMAT_D32_SFLOAT_S8_UINT;
}

VkFormat RenderTargetConfig::GetColorOwnershipTransferVulkanFormat(Format format,
                                                                   xenos::MsaaSamples samples,
                                                                   bool* is_integer) const {
  const auto choose = [&](VkFormat integer_format, bool is_supported) {
    // Support for the format is not enough; the target's own sample count must be in the mask.
    // With counts 1 and 4 allowed, a true 2x target gets its ordinary colour format instead.
    const bool integer = is_supported && (integer_sample_counts & GetSampleCount(samples));
    // The flag is written on every path, so a caller's variable never keeps an old value.
    if (is_integer) *is_integer = integer;
    return integer ? integer_format : GetColorVulkanFormat(format);
  };
  switch (format) {
    case Format::k_16_16:
    case Format::k_16_16_FLOAT:
      return choose(VK_FORMAT_R16G16_UINT, uint16_transfer_formats_supported);
    case Format::k_16_16_16_16:
    case Format::k_16_16_16_16_FLOAT:
      return choose(VK_FORMAT_R16G16B16A16_UINT, uint16_transfer_formats_supported);
    case Format::k_32_FLOAT:
      return choose(VK_FORMAT_R32_UINT, uint32_transfer_formats_supported);
    case Format::k_32_32_FLOAT:
      return choose(VK_FORMAT_R32G32_UINT, uint32_transfer_formats_supported);
    default:
      // Going through the same helper with no support clears the flag and returns the drawing
      // format.
      return choose(VK_FORMAT_UNDEFINED, false);
  }
}

// The fixed-point formats count only when they are replaced by half floats. Clear values rely on
// this to decide whether a 16-bit code is widened as a half or divided by 32767.
bool RenderTargetConfig::IsColor16FormatFloatLike(Format format) const {
  return format == Format::k_16_16_FLOAT || format == Format::k_16_16_16_16_FLOAT ||
         (format == Format::k_16_16 && rg16_as_sfloat) ||
         (format == Format::k_16_16_16_16 && rgba16_as_sfloat);
}

}  // namespace qor::graphics::vulkan

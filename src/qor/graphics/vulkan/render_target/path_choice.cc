/*
 * Decides between host render targets and the fragment shader interlock, and fills in the format
 * and sample count switches that go with the choice. Choose runs a fixed series of checks that
 * share one config: the Require steps may change the path or give up, and the Find steps record
 * what the device supports. A later step reads what earlier ones left, so their order matters.
 * ApplyPath comes last and settles the switches that depend on the final path.
 */
#include "qor/graphics/vulkan/render_target/path_choice.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "qor/graphics/flags/flags.h"
#include "qor/logging/log.h"

QOR_DEFINE_STRING(render_target_path_vulkan, "", "GPU/Vulkan",
                  "Vulkan render target implementation path",
                  {.lifecycle = qor::cvar::Lifecycle::kInitOnly});

namespace qor::graphics::vulkan {
namespace {

using Path = RenderTargetCache::Path;

// The interlock adds the EDRAM buffer to the fragment stage's storage buffers.
bool CanInterlock(const VulkanDevice::Properties& device, uint32_t shared_memory_binding_count) {
  // The comparison is strict because one more storage buffer has to fit: with a limit of 4, 3
  // shared memory bindings pass and 4 do not.
  return (device.fragmentShaderSampleInterlock || device.fragmentShaderPixelInterlock) &&
         device.fragmentStoresAndAtomics && device.sampleRateShading &&
         device.standardSampleLocations &&
         shared_memory_binding_count < device.maxPerStageDescriptorStorageBuffers;
}

class PathChooser {
 public:
  // The device and both queries are kept by reference, so they must outlive the chooser.
  PathChooser(const VulkanDevice::Properties& device, const FormatFeatureQuery& features,
              const SampleCountQuery& sample_counts, bool can_interlock)
      : device_(device),
        features_(features),
        sample_counts_(sample_counts),
        can_interlock_(can_interlock) {}

  std::optional<RenderTargetConfig> Choose() {
    // A request for the interlock on a device that cannot do it is passed over without a log line,
    // and the config keeps its initial path.
    if (can_interlock_ && FLAGS_render_target_path_vulkan.Get() == "fsi") {
      config_.path = Path::kPixelShaderInterlock;
    }
    config_.d24_unorm_supported = IsSampledAttachment(
        VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
    // Each of these may switch the path to the interlock. The gamma check comes second, so after
    // such a switch it sees that path and asks for nothing.
    if (!RequireFixed16Formats() || !RequireGammaFormat()) return std::nullopt;
    FindTransferFormats();
    FindNative2xMsaa();
    // This needs the transfer formats, the integer sample counts and the 2x decision from the two
    // steps before it.
    if (!RequireExactTransfers()) return std::nullopt;
    // Placed after the exactness check on purpose: dropping 4x from the integer counts here no
    // longer affects the path.
    TryIntegerTransfersAt4x();
    ApplyPath();
    return config_;
  }

 private:
  bool IsHostPath() const { return config_.path == Path::kHostRenderTargets; }

  bool IsSampledAttachment(VkFormat format, VkFormatFeatureFlags attachment =
                                                VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT) const {
    const VkFormatFeatureFlags needed = attachment | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    // Both features must be present, so the masked bits are compared with the whole mask and not
    // just with zero.
    return (features_(format) & needed) == needed;
  }

  // For something that host render targets need and the device lacks.
  bool FallBackToInterlock(std::string_view warning, std::string_view error) {
    // The result tells Choose whether to go on. False ends it with an empty config; true means
    // that the path has changed, after which IsHostPath is false for the remaining steps.
    if (!can_interlock_) {
      QOR_GPU_LOG_ERROR(
          "VulkanRenderTargetCache: {}, and fragment shader interlock fallback is unavailable",
          error);
      return false;
    }
    QOR_GPU_LOG_WARN(
        "VulkanRenderTargetCache: {}; switching to fragment shader interlock path for D3D12 parity",
        warning);
    config_.path = Path::kPixelShaderInterlock;
    return true;
  }

  bool FindFixed16Format(VkFormat snorm, VkFormat sfloat, const char* host_name,
                         const char* guest_name, bool& as_sfloat) const {
    // With SNORM available, `as_sfloat` is left as it was. Otherwise it records whether SFLOAT
    // stands in, and false is returned when neither format will do.
    if (IsSampledAttachment(snorm)) return true;
    as_sfloat = IsSampledAttachment(sfloat);
    if (as_sfloat) {
      QOR_GPU_LOG_WARN(
          "VulkanRenderTargetCache: {0}_SNORM render target support is unavailable; falling back "
          "to {0}_SFLOAT for {1}",
          host_name, guest_name);
    }
    return as_sfloat;
  }

  bool RequireFixed16Formats() {
    // Both formats are looked up before the path is considered, so the two SFLOAT switches are
    // filled in for the interlock as well.
    const bool has_rg = FindFixed16Format(VK_FORMAT_R16G16_SNORM, VK_FORMAT_R16G16_SFLOAT, "R16G16",
                                          "k_16_16", config_.rg16_as_sfloat);
    const bool has_rgba =
        FindFixed16Format(VK_FORMAT_R16G16B16A16_SNORM, VK_FORMAT_R16G16B16A16_SFLOAT,
                          "R16G16B16A16", "k_16_16_16_16", config_.rgba16_as_sfloat);
    if (!IsHostPath() || (has_rg && has_rgba)) return true;
    const std::string lack = fmt::format(
        "Host render target 16-bit formats are unsupported (R16G16: {}, R16G16B16A16: {})",
        has_rg ? "available" : "unavailable", has_rgba ? "available" : "unavailable");
    return FallBackToInterlock(lack, lack);
  }

  bool RequireGammaFormat() {
    // If the fallback below is taken, this switch stays true until ApplyPath clears it.
    config_.gamma_linear_unorm16 = IsHostPath() && FLAGS_gamma_render_target_as_unorm16.Get();
    if (!config_.gamma_linear_unorm16 || IsSampledAttachment(VK_FORMAT_R16G16B16A16_UNORM)) {
      return true;
    }
    constexpr std::string_view kLack =
        "R16G16B16A16_UNORM render target support is unavailable for k_8_8_8_8_GAMMA linear "
        "storage";
    return FallBackToInterlock(kLack, kLack);
  }

  bool FindTransferFormatPair(VkFormat first, VkFormat second, const char* names) const {
    if (IsSampledAttachment(first) && IsSampledAttachment(second)) return true;
    QOR_GPU_LOG_WARN(
        "VulkanRenderTargetCache: {} UINT ownership transfer formats are not supported", names);
    return false;
  }

  void FindTransferFormats() {
    config_.uint16_transfer_formats_supported = FindTransferFormatPair(
        VK_FORMAT_R16G16_UINT, VK_FORMAT_R16G16B16A16_UINT, "R16G16/R16G16B16A16");
    config_.uint32_transfer_formats_supported =
        FindTransferFormatPair(VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, "R32/R32G32");
    // A count is kept if colour attachments and sampled integer images both take it. For example,
    // 1x and 4x (0x5) against 1x alone (0x1) leaves 0x1.
    config_.integer_sample_counts =
        device_.framebufferColorSampleCounts & device_.sampledImageIntegerSampleCounts;
    // Picks out the case where colour attachments take 4x but sampled integer images do not.
    if (device_.framebufferColorSampleCounts & ~config_.integer_sample_counts &
        VK_SAMPLE_COUNT_4_BIT) {
      QOR_GPU_LOG_WARN("VulkanRenderTargetCache: 4x integer sampled-image support is unavailable");
    }
  }

  // Some devices count fewer samples for integer attachments in general than their integer
  // formats take (the software driver lists one), so the formats themselves are asked. Where they
  // refuse, 4x transfers go through the render targets' own formats.
  void TryIntegerTransfersAt4x() {
    if ((config_.integer_sample_counts & VK_SAMPLE_COUNT_4_BIT) == 0) return;
    std::vector<VkFormat> formats;
    if (config_.uint16_transfer_formats_supported) {
      formats.insert(formats.end(), {VK_FORMAT_R16G16_UINT, VK_FORMAT_R16G16B16A16_UINT});
    }
    if (config_.uint32_transfer_formats_supported) {
      formats.insert(formats.end(), {VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT});
    }
    // For an empty list this is true, so a device without the transfer formats keeps its 4x bit
    // and gets no warning here.
    const bool all_take_4x = std::ranges::all_of(
        formats, [&](VkFormat format) { return (sample_counts_(format) & VK_SAMPLE_COUNT_4_BIT); });
    if (all_take_4x) return;
    QOR_GPU_LOG_WARN(
        "VulkanRenderTargetCache: 4x UINT ownership transfer images are unsupported; 4x transfers "
        "use the render target formats");
    config_.integer_sample_counts &= ~VkSampleCountFlags{VK_SAMPLE_COUNT_4_BIT};
  }

  void FindNative2xMsaa() {
    if (!FLAGS_native_2x_msaa.Get()) return;
    // The six masks are ANDed, so a single one without 2x, be it for colour, depth or stencil,
    // attached or sampled, turns native 2x attachments off.
    config_.msaa_2x_attachments_supported =
        device_.framebufferColorSampleCounts & device_.framebufferDepthSampleCounts &
        device_.framebufferStencilSampleCounts & device_.sampledImageColorSampleCounts &
        device_.sampledImageDepthSampleCounts & device_.sampledImageStencilSampleCounts &
        VK_SAMPLE_COUNT_2_BIT;
    // Rendering without attachments has a limit of its own, so this can differ from the switch
    // above.
    config_.msaa_2x_no_attachments_supported =
        device_.framebufferNoAttachmentsSampleCounts & VK_SAMPLE_COUNT_2_BIT;
  }

  bool RequireExactTransfers() {
    // Collects the counts that transfers may meet, then looks for one that integer images lack.
    // With 1x, 2x and 4x in use (0x7) and integer counts of 1x and 4x (0x5), 0x2 is left over and
    // the transfers are not exact. Without native 2x, the 2x bit is not asked for.
    const VkSampleCountFlags counts_in_use =
        VK_SAMPLE_COUNT_1_BIT | (device_.framebufferColorSampleCounts & VK_SAMPLE_COUNT_4_BIT) |
        (config_.msaa_2x_attachments_supported ? VK_SAMPLE_COUNT_2_BIT : 0);
    const bool is_exact = config_.uint16_transfer_formats_supported &&
                          config_.uint32_transfer_formats_supported &&
                          (counts_in_use & ~config_.integer_sample_counts) == 0;
    // The order of the terms matters: the fallback, with its log line, is reached just when the
    // host path is still chosen and the transfers are not exact.
    return is_exact || !IsHostPath() ||
           FallBackToInterlock(
               "Host render target ownership transfers can't be bit-exact on this device",
               "Bit-exact host render target ownership transfers require UINT transfer formats and "
               "integer sampled-image MSAA support");
  }

  void ApplyPath() {
    if (IsHostPath()) {
      config_.float24_depth_rounding = FLAGS_depth_float24_round.Get();
      config_.float24_depth_converted_in_shader = FLAGS_depth_float24_convert_in_pixel_shader.Get();
      return;
    }
    // Overwrites what the earlier steps set while the host path was still in play, such as native
    // 2x. The two depth flags are not consulted on this path.
    config_.gamma_linear_unorm16 = false;
    config_.float24_depth_rounding = true;
    config_.float24_depth_converted_in_shader = true;
    config_.msaa_2x_attachments_supported = false;
    config_.msaa_2x_no_attachments_supported = false;
  }

  const VulkanDevice::Properties& device_;
  const FormatFeatureQuery& features_;
  const SampleCountQuery& sample_counts_;
  const bool can_interlock_;
  RenderTargetConfig config_;
};

}  // namespace

std::optional<RenderTargetConfig> ChooseRenderTargetPath(const VulkanDevice::Properties& device,
                                                         const FormatFeatureQuery& features,
                                                         const SampleCountQuery& sample_counts,
                                                         uint32_t shared_memory_binding_count) {
  // The chooser is a temporary that lives to the end of this statement, so its references to the
  // arguments stay valid throughout Choose.
  return PathChooser(device, features, sample_counts,
                     CanInterlock(device, shared_memory_binding_count))
      .Choose();
}

}  // namespace qor::graphics::vulkan

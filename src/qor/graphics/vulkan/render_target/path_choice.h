#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "qor/cvar/flag.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/services/device.h"

QOR_DECLARE_STRING(render_target_path_vulkan);

namespace qor::graphics::vulkan {

// What a format can do with optimal tiling.
using FormatFeatureQuery = std::function<VkFormatFeatureFlags(VkFormat)>;
// The sample counts of a 2D image in that format that is both sampled and drawn to.
using SampleCountQuery = std::function<VkSampleCountFlags(VkFormat)>;

// The path and the switches for a device and the current flags, at a scale of 1. Fallbacks are
// logged; empty, with the reason in the log, when the device can take neither path.
std::optional<RenderTargetConfig> ChooseRenderTargetPath(const VulkanDevice::Properties& device,
                                                         const FormatFeatureQuery& features,
                                                         const SampleCountQuery& sample_counts,
                                                         uint32_t shared_memory_binding_count);

}  // namespace qor::graphics::vulkan

#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

#include "qor/graphics/vulkan/render_target/config.h"

namespace qor::graphics::vulkan {

// What to clear a target's transfer view with so that its samples hold the guest's `bits`.
VkClearValue GetHostClearValue(const RenderTargetConfig& config, RenderTargetKey target,
                               uint64_t bits);

}  // namespace qor::graphics::vulkan

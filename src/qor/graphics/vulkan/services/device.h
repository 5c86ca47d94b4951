// The runtime's Vulkan types, under the short names that the whole backend uses.
#pragma once

#include "qor/ui/vulkan/device.h"
#include "qor/ui/vulkan/unique.h"
#include "qor/ui/vulkan/util.h"

namespace qor::graphics::vulkan {

namespace util = ui::vulkan::util;
using ui::vulkan::Unique;
using ui::vulkan::VulkanDevice;
using util::ImageUse;

}  // namespace qor::graphics::vulkan

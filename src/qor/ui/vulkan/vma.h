#pragma once

#include <vk_mem_alloc.h>

#include <memory>
#include <type_traits>

#include "qor/ui/vulkan/device.h"

namespace qor::ui::vulkan {

struct VmaAllocatorDeleter {
  void operator()(VmaAllocator allocator) const { vmaDestroyAllocator(allocator); }
};
using UniqueVmaAllocator =
    std::unique_ptr<std::remove_pointer_t<VmaAllocator>, VmaAllocatorDeleter>;

// Null on failure. An externally synchronised allocator takes no locks and belongs to one thread.
UniqueVmaAllocator CreateVmaAllocator(const VulkanDevice& device, bool externally_synchronized);

}  // namespace qor::ui::vulkan

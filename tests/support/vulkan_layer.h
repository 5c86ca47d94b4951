// What the test layers share: finding their link of the loader's chain and the dispatch key by
// which they keep what they know of each instance and device. Header only, since a layer links
// nothing of the project.
#pragma once

#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

namespace test::layer {

// Keyed by the loader's dispatch table, which an instance shares with its physical devices and a
// device with its queues and command buffers.
using DispatchKey = void*;
template <typename Handle>
DispatchKey KeyOf(Handle handle) {
  return *reinterpret_cast<void**>(handle);
}

// The chain's link for this layer, of the kind that the create info of type `Info` carries.
template <typename Info>
Info* LinkInfo(const void* next, VkStructureType type) {
  for (auto* info = static_cast<const Info*>(next); info;
       info = static_cast<const Info*>(info->pNext)) {
    if (info->sType == type && info->function == VK_LAYER_LINK_INFO) return const_cast<Info*>(info);
  }
  return nullptr;
}

}  // namespace test::layer

// Ownership of Vulkan objects.
//
//   Unique<VkSampler> sampler = Create(device, VkSamplerCreateInfo{...});
//   if (!sampler) return false;
#pragma once

#include <utility>

#include "qor/ui/vulkan/device.h"

namespace qor::ui::vulkan {

// The kinds of object that `vkCreate<Kind>` makes from a `Vk<Kind>CreateInfo`.
#define QOR_VULKAN_OBJECT_KINDS(X) \
  X(Buffer)                        \
  X(BufferView)                    \
  X(CommandPool)                   \
  X(DescriptorPool)                \
  X(DescriptorSetLayout)           \
  X(Fence)                         \
  X(Framebuffer)                   \
  X(Image)                         \
  X(ImageView)                     \
  X(PipelineCache)                 \
  X(PipelineLayout)                \
  X(QueryPool)                     \
  X(RenderPass)                    \
  X(Sampler)                       \
  X(Semaphore)                     \
  X(ShaderModule)

#define QOR_DEFINE_DESTROY(Kind)                                          \
  inline void Destroy(const VulkanDevice& device, Vk##Kind handle) {      \
    device.functions().vkDestroy##Kind(device.device(), handle, nullptr); \
  }
QOR_VULKAN_OBJECT_KINDS(QOR_DEFINE_DESTROY)
QOR_DEFINE_DESTROY(Pipeline)
QOR_DEFINE_DESTROY(SwapchainKHR)
#undef QOR_DEFINE_DESTROY

inline void Destroy(const VulkanDevice& device, VkDeviceMemory memory) {
  device.functions().vkFreeMemory(device.device(), memory, nullptr);
}

// Destroys its object at once when it goes, so keep it for as long as the GPU uses the object.
template <typename T>
class Unique {
 public:
  Unique() = default;
  Unique(const VulkanDevice& device, T handle) : device_(&device), handle_(handle) {}
  Unique(Unique&& other) noexcept : device_(other.device_), handle_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) {
      reset();
      device_ = other.device_;
      handle_ = other.release();
    }
    return *this;
  }
  ~Unique() { reset(); }

  // A reference, so that `&object.get()` serves where Vulkan asks for an array of one.
  const T& get() const { return handle_; }
  explicit operator bool() const { return handle_ != VK_NULL_HANDLE; }
  T release() { return std::exchange(handle_, VK_NULL_HANDLE); }
  void reset() {
    if (handle_) Destroy(*device_, release());
  }

 private:
  const VulkanDevice* device_ = nullptr;
  T handle_ = VK_NULL_HANDLE;
};

// Each gives an empty owner on failure.
#define QOR_DEFINE_CREATE(Kind)                                                                  \
  inline Unique<Vk##Kind> Create(const VulkanDevice& device, const Vk##Kind##CreateInfo& info) { \
    Vk##Kind handle;                                                                             \
    const VkResult result =                                                                      \
        device.functions().vkCreate##Kind(device.device(), &info, nullptr, &handle);             \
    return {device, result == VK_SUCCESS ? handle : VK_NULL_HANDLE};                             \
  }
QOR_VULKAN_OBJECT_KINDS(QOR_DEFINE_CREATE)
#undef QOR_DEFINE_CREATE
#undef QOR_VULKAN_OBJECT_KINDS

inline Unique<VkPipeline> Create(const VulkanDevice& device,
                                 const VkGraphicsPipelineCreateInfo& info,
                                 VkPipelineCache cache = VK_NULL_HANDLE) {
  VkPipeline pipeline;
  const VkResult result = device.functions().vkCreateGraphicsPipelines(device.device(), cache, 1,
                                                                       &info, nullptr, &pipeline);
  return {device, result == VK_SUCCESS ? pipeline : VK_NULL_HANDLE};
}

}  // namespace qor::ui::vulkan

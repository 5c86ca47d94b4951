#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qor/ui/vulkan/provider.h"
#include "qor/ui/vulkan/util.h"
#include "tests/support/layer_messages.h"
#include "tests/support/scoped_state.h"

namespace test {

// While it lives, every Vulkan instance that the runtime creates (the plug-in's too) runs under the
// validation layer with synchronisation checks, and each message of the layer fails the test but
// the layer's own timeouts, which are told. Let it outlive the device, so that leaked objects are
// caught.
class VulkanValidation {
 public:
  VulkanValidation();
  ~VulkanValidation();

 private:
  ScopedFlag flag_{"vulkan_validation", "true"};
  LayerMessageWatch watch_;
};

// A validated device with every optional feature that it has. Needs no display unless it presents.
// To reach a fallback, narrow `device().properties()` or wrap `device().functions()`.
class VulkanTestDevice {
 public:
  // Ends the test program when there is no device or no validation layer.
  explicit VulkanTestDevice(bool with_presentation = false);

  qor::ui::vulkan::VulkanProvider& provider() const { return *provider_; }
  qor::ui::vulkan::VulkanDevice& device() const { return provider_->device(); }
  const qor::ui::vulkan::DeviceFunctions& vk() const { return device().functions(); }

  // Runs the commands and waits until the host can read what they wrote.
  void Submit(const std::function<void(VkCommandBuffer)>& record) const;

  // A zeroed buffer that the host reads and writes through `mapping` with no flushes.
  qor::ui::vulkan::util::DedicatedBuffer HostBuffer(size_t size, VkBufferUsageFlags usage) const;
  // The contents of a buffer that is usable as a transfer source.
  std::vector<uint8_t> ReadBuffer(VkBuffer buffer, size_t offset, size_t size) const;

 private:
  VulkanValidation validation_;
  std::unique_ptr<qor::ui::vulkan::VulkanProvider> provider_;
};

}  // namespace test

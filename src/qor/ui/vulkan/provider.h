#pragma once

#include <memory>

#include "qor/ui/graphics_provider.h"
#include "qor/ui/vulkan/device.h"
#include "qor/ui/vulkan/instance.h"

namespace qor::ui::vulkan {

// Owns a Vulkan instance and a device on the GPU that the flag `vulkan_device` names, else on the
// best one that works (discrete before integrated before software).
class VulkanProvider final : public GraphicsProvider {
 public:
  // Null, with the reason in the log, when no device is suitable.
  static std::unique_ptr<VulkanProvider> Create(bool with_gpu_emulation, bool with_presentation);

  VulkanInstance& instance() const { return *instance_; }
  VulkanDevice& device() const { return *device_; }

  std::unique_ptr<Presenter> CreatePresenter() override;
  std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() override;

 private:
  VulkanProvider() = default;

  std::unique_ptr<VulkanInstance> instance_;
  std::unique_ptr<VulkanDevice> device_;
};

}  // namespace qor::ui::vulkan

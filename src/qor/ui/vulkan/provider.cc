/*
 * Turns the machine's list of GPUs into one working device, then makes presenters and drawers on
 * it. `Create` makes the instance first, ranks its devices and keeps the first from which a
 * `VulkanDevice` can be made. A presenter holds a reference to that device, so it must be gone
 * before the provider is.
 */
#include "qor/ui/vulkan/provider.h"

#include <algorithm>
#include <array>

#include "qor/logging/log.h"
#include "qor/ui/vulkan/flags.h"
#include "qor/ui/vulkan/immediate_drawer.h"
#include "qor/ui/vulkan/presenter.h"

namespace qor::ui::vulkan {
namespace {

// The devices to try, best first.
std::vector<VkPhysicalDevice> RankDevices(const VulkanInstance& instance) {
  static constexpr std::array kBestFirst{VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU,
                                         VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
                                         VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU};
  std::vector<VkPhysicalDevice> devices = instance.EnumeratePhysicalDevices();
  VkPhysicalDevice chosen = VK_NULL_HANDLE;
  // A negative index leaves `chosen` null, which matches no device, so the ranking alone decides.
  // An index past the end does the same after the warning.
  if (const int32_t index = FLAGS_vulkan_device.Get(); index >= std::ssize(devices)) {
    QOR_LOG_WARN("vulkan_device is {}, but there are only {} devices", index, devices.size());
  } else if (index >= 0) {
    chosen = devices[index];
  }
  // The key is the place in `kBestFirst`: discrete 0, integrated 1, virtual 2, anything else 3.
  // The chosen device gets -1 and so comes first. Being stable, the sort keeps equals in the order
  // in which they were enumerated.
  std::ranges::stable_sort(devices, {}, [&](VkPhysicalDevice device) -> ptrdiff_t {
    if (device == chosen) return -1;
    VkPhysicalDeviceProperties properties;
    instance.functions().vkGetPhysicalDeviceProperties(device, &properties);
    return std::ranges::find(kBestFirst, properties.deviceType) - kBestFirst.begin();
  });
  return devices;
}

}  // namespace

std::unique_ptr<VulkanProvider> VulkanProvider::Create(bool with_gpu_emulation,
                                                       bool with_presentation) {
  std::unique_ptr<VulkanProvider> provider(new VulkanProvider);
  provider->instance_ = VulkanInstance::Create(with_presentation);
  if (!provider->instance_) return nullptr;
  // The device named by the flag is merely tried first: if it fails, the loop goes on to the
  // others.
  for (VkPhysicalDevice candidate : RankDevices(*provider->instance_)) {
    provider->device_ = VulkanDevice::Create(*provider->instance_, candidate, with_gpu_emulation,
                                             with_presentation);
    if (provider->device_) {
      QOR_LOG_INFO("Vulkan device: {}", provider->device_->properties().deviceName);
      return provider;
    }
  }
  QOR_LOG_ERROR("No suitable Vulkan device was found; a driver for Vulkan 1.2 is needed");
  return nullptr;
}

std::unique_ptr<Presenter> VulkanProvider::CreatePresenter() {
  return VulkanPresenter::Create(*device_);
}

std::unique_ptr<ImmediateDrawer> VulkanProvider::CreateImmediateDrawer() {
  return VulkanImmediateDrawer::Create(*device_);
}

}  // namespace qor::ui::vulkan

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "qor/ui/vulkan/functions.h"

namespace qor::ui::vulkan {

// The system's Vulkan loader and one instance made from it. Immutable, so usable on any thread.
// The flag `vulkan_validation` adds the validation layer with its synchronisation checks.
class VulkanInstance {
 public:
  static constexpr uint32_t kMinApiVersion = VK_API_VERSION_1_2;
  static constexpr uint32_t kMaxApiVersion = VK_API_VERSION_1_3;

  // What is enabled.
  struct Extensions {
    bool KHR_surface = false;
    bool EXT_debug_utils = false;
  };

  // Null, with the reason in the log, when there is no loader or no driver.
  static std::unique_ptr<VulkanInstance> Create(bool with_surface);
  ~VulkanInstance();

  // Hands the warnings and errors that the layers report for any instance, which are always
  // logged, to `observer` as well, on the thread that caused them. Empty removes the observer.
  static void SetMessageObserver(std::function<void(std::string_view)> observer);

  VkInstance instance() const { return instance_; }
  const InstanceFunctions& functions() const { return functions_; }
  InstanceFunctions& functions() { return functions_; }
  const Extensions& extensions() const { return extensions_; }
  bool is_validated() const { return validated_; }

  // In the loader's order, which is what the flag `vulkan_device` counts in.
  std::vector<VkPhysicalDevice> EnumeratePhysicalDevices() const;

 private:
  VulkanInstance() = default;
  bool OpenLoader();
  bool CreateInstance(bool with_surface);
  std::vector<const char*> ChooseExtensions(bool with_surface);
  bool HasValidationLayer() const;

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  InstanceFunctions functions_;
  Extensions extensions_;
  bool validated_ = false;
};

}  // namespace qor::ui::vulkan

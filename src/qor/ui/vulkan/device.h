#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "qor/ui/vulkan/functions.h"
#include "qor/ui/vulkan/instance.h"

namespace qor::ui::vulkan {

// A logical device with the record of what it can do. The record is read from any thread; its
// owner may narrow it, or wrap entries of the function table, before handing the device out.
class VulkanDevice {
 public:
  static constexpr uint32_t kNoQueueFamily = UINT32_MAX;

  // The core limits and features under their Vulkan names, and those of later versions and
  // extensions below. A feature is true only when it is enabled on this device.
  struct Properties : VkPhysicalDeviceLimits, VkPhysicalDeviceFeatures {
    uint32_t apiVersion = 0;
    uint32_t driverVersion = 0;
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    VkPhysicalDeviceType deviceType = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    std::string deviceName;

    bool samplerMirrorClampToEdge = false;
    bool scalarBlockLayout = false;
    bool uniformBufferStandardLayout = false;
    bool shaderSignedZeroInfNanPreserveFloat32 = false;
    bool shaderDenormFlushToZeroFloat32 = false;
    bool shaderRoundingModeRTEFloat32 = false;
    bool dynamicRendering = false;
    bool shaderDemoteToHelperInvocation = false;
    bool fragmentShaderSampleInterlock = false;
    bool fragmentShaderPixelInterlock = false;
    bool nullDescriptor = false;
    bool nonSeamlessCubeMap = false;
    bool customBorderColors = false;
    bool customBorderColorWithoutFormat = false;
    uint32_t maxCustomBorderColorSamplers = 0;

    // Only a device of the portability subset can lack these, and the instance lists none.
    bool constantAlphaColorBlendFactors = true;
    bool imageViewFormatReinterpretation = true;
    bool imageViewFormatSwizzle = true;
    bool pointPolygons = true;
    bool separateStencilMaskRef = true;
    bool triangleFans = true;
  };

  // True when the extension is enabled or is part of the device's API version.
  struct Extensions {
    bool KHR_dedicated_allocation = true;
    bool KHR_image_format_list = true;
    bool KHR_spirv_1_4 = true;
    bool KHR_swapchain = false;
    bool KHR_dynamic_rendering = false;
    bool EXT_custom_border_color = false;
    bool EXT_fragment_shader_interlock = false;
    bool EXT_non_seamless_cube_map = false;
    bool EXT_robustness2 = false;
    bool EXT_shader_demote_to_helper_invocation = false;
    bool EXT_shader_stencil_export = false;
  };

  // Bit i is set when memory type i has the property.
  struct MemoryTypes {
    uint32_t device_local = 0;
    uint32_t host_visible = 0;
    uint32_t host_coherent = 0;
    uint32_t host_cached = 0;
  };

  // A queue that no other thread uses while this lives.
  struct AcquiredQueue {
    std::unique_lock<std::mutex> lock;
    VkQueue queue = VK_NULL_HANDLE;
  };

  // Null, with the reason in the log, when the device is unsuitable. `with_gpu_emulation` enables
  // every optional feature that drawing the guest's work can use. The instance outlives the device.
  static std::unique_ptr<VulkanDevice> Create(const VulkanInstance& instance,
                                              VkPhysicalDevice physical_device,
                                              bool with_gpu_emulation, bool with_swapchain);
  ~VulkanDevice();

  const VulkanInstance& instance() const { return instance_; }
  VkPhysicalDevice physical_device() const { return physical_device_; }
  VkDevice device() const { return device_; }

  const DeviceFunctions& functions() const { return functions_; }
  DeviceFunctions& functions() { return functions_; }
  const Properties& properties() const { return properties_; }
  Properties& properties() { return properties_; }
  const Extensions& extensions() const { return extensions_; }
  Extensions& extensions() { return extensions_; }
  const MemoryTypes& memory_types() const { return memory_types_; }
  MemoryTypes& memory_types() { return memory_types_; }

  uint32_t queue_family_graphics_compute() const { return graphics_compute_family_; }
  // `kNoQueueFamily` unless `sparseBinding` is enabled.
  uint32_t queue_family_sparse_binding() const { return sparse_binding_family_; }
  // The device has queue 0 of each of the two families.
  AcquiredQueue AcquireQueue(uint32_t family, uint32_t index) const;

  VkFormatProperties GetFormatProperties(VkFormat format) const;

  // Names an object for debuggers and validation messages; nothing without the debug utilities.
  void SetObjectName(VkObjectType type, const void* handle, const char* name) const;

 private:
  struct Queue {
    uint32_t family = 0;
    VkQueue queue = VK_NULL_HANDLE;
    mutable std::mutex mutex;
  };
  class FeatureChain;

  VulkanDevice(const VulkanInstance& instance, VkPhysicalDevice physical_device)
      : instance_(instance), physical_device_(physical_device) {}
  void ReadIdentityAndLimits();
  void ReadExtendedProperties();
  void ReadMemoryTypes();
  void ChooseQueueFamilies();
  std::vector<const char*> ChooseExtensions(bool with_gpu_emulation, bool with_swapchain);
  bool CreateDevice(std::span<const char* const> extensions, const void* features);

  const VulkanInstance& instance_;
  VkPhysicalDevice physical_device_;
  VkDevice device_ = VK_NULL_HANDLE;
  DeviceFunctions functions_;
  Properties properties_{};
  Extensions extensions_;
  MemoryTypes memory_types_;
  uint32_t graphics_compute_family_ = kNoQueueFamily;
  uint32_t sparse_binding_family_ = kNoQueueFamily;
  std::deque<Queue> queues_;
};

}  // namespace qor::ui::vulkan

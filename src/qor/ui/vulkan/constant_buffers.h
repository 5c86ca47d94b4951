// Which kind of buffer the renderers bind shader constants as on a device: both renderers ask,
// from the properties that the device reports. Any thread.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace qor::ui::vulkan {

// Mesa's software driver compiles a copy of a shader for the values that it finds in the shader's
// uniform buffers when it draws, and keeps every copy for the pipeline's life, so a shader whose
// constants change in each frame costs a compilation and a megabyte or more of memory a frame,
// until the system ends the program. It reads storage buffers as they stand. Releases up to 22.3
// do so (they report the placeholder driver version 1); 26.1 keeps its memory flat, and so keeps
// uniform buffers. Releases between them are not known to be mended, and a program that grows
// without end is far worse than one whose constants are read from storage buffers, so they take
// storage buffers too.
inline constexpr uint32_t kFirstFlatSoftwareDriver = VK_MAKE_API_VERSION(0, 26, 1, 0);

// Whether read-only storage buffers stand in for uniform buffers, from the device's vendor,
// type and driver version.
constexpr bool ConstantsInStorageBuffers(uint32_t vendor_id, VkPhysicalDeviceType type,
                                         uint32_t driver_version) {
  return vendor_id == VK_VENDOR_ID_MESA && type == VK_PHYSICAL_DEVICE_TYPE_CPU &&
         driver_version < kFirstFlatSoftwareDriver;
}

}  // namespace qor::ui::vulkan

/*
 * Checks which SPIR-V version and which kind of constant buffer a device gets. Each test
 * overwrites properties of one real device and then builds a fresh SpirvFeatures from it, so the
 * answers follow the written values and not the hardware at hand.
 */
#include "qor/graphics/spirv/features.h"

#include <gtest/gtest.h>

#include "tests/support/vulkan/test_device.h"

namespace qor::graphics {
namespace {

TEST(SpirvFeatures, TheVersionIsTheHighestThatTheDeviceTakes) {
  const test::VulkanTestDevice test_device;
  ui::vulkan::VulkanDevice& device = test_device.device();
  // Sets both inputs on every call, so no expectation depends on the one before it.
  const auto version_for = [&](uint32_t api_version, bool has_extension) {
    device.properties().apiVersion = api_version;
    device.extensions().KHR_spirv_1_4 = has_extension;
    return SpirvFeatures(&device).spirv_version;
  };
  EXPECT_EQ(version_for(VK_API_VERSION_1_0, false), kSpirv1_0);
  EXPECT_EQ(version_for(VK_API_VERSION_1_0, true), kSpirv1_4);
  EXPECT_EQ(version_for(VK_API_VERSION_1_1, false), kSpirv1_3);
  // The extension raises a 1.0 device to SPIR-V 1.4 but does not hold a 1.2 device down to it.
  EXPECT_EQ(version_for(VK_API_VERSION_1_2, true), kSpirv1_5);
}

// The software driver that compiles a shader for each set of its uniform buffers' values reads
// constants from storage buffers; its later releases and other devices keep uniform buffers.
TEST(SpirvFeatures, ConstantsAreInStorageBuffersOnlyOnTheDriversThatRecompileForUniforms) {
  const test::VulkanTestDevice test_device;
  ui::vulkan::VulkanDevice& device = test_device.device();
  constexpr uint32_t kNvidia = 0x10DE;
  // Vendor, device type and driver version must all match: the third row differs from the second
  // in version alone, and the fourth from the first in type alone. The change lies somewhere
  // between 24.0.5 and 26.1.6.
  const struct {
    uint32_t vendor;
    VkPhysicalDeviceType type;
    uint32_t driver_version;
    bool in_storage;
  } kCases[]{
      {VK_VENDOR_ID_MESA, VK_PHYSICAL_DEVICE_TYPE_CPU, 1, true},
      {VK_VENDOR_ID_MESA, VK_PHYSICAL_DEVICE_TYPE_CPU, VK_MAKE_API_VERSION(0, 24, 0, 5), true},
      {VK_VENDOR_ID_MESA, VK_PHYSICAL_DEVICE_TYPE_CPU, VK_MAKE_API_VERSION(0, 26, 1, 6), false},
      {VK_VENDOR_ID_MESA, VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, 1, false},
      {kNvidia, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 1, false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(fmt::format("vendor {:X}, type {}, driver {:X}", each.vendor,
                             static_cast<int>(each.type), each.driver_version));
    device.properties().vendorID = each.vendor;
    device.properties().deviceType = each.type;
    device.properties().driverVersion = each.driver_version;
    EXPECT_EQ(SpirvFeatures(&device).constants_in_storage_buffers, each.in_storage);
  }
}

}  // namespace
}  // namespace qor::graphics

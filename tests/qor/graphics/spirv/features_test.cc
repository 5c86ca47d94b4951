#include "qor/graphics/spirv/features.h"

#include <gtest/gtest.h>

#include "tests/support/vulkan/test_device.h"

namespace qor::graphics {
namespace {

TEST(SpirvFeatures, TheVersionIsTheHighestThatTheDeviceTakes) {
  const test::VulkanTestDevice test_device;
  ui::vulkan::VulkanDevice& device = test_device.device();
  const auto version_for = [&](uint32_t api_version, bool has_extension) {
    device.properties().apiVersion = api_version;
    device.extensions().KHR_spirv_1_4 = has_extension;
    return SpirvFeatures(&device).spirv_version;
  };
  EXPECT_EQ(version_for(VK_API_VERSION_1_0, false), kSpirv1_0);
  EXPECT_EQ(version_for(VK_API_VERSION_1_0, true), kSpirv1_4);
  EXPECT_EQ(version_for(VK_API_VERSION_1_1, false), kSpirv1_3);
  EXPECT_EQ(version_for(VK_API_VERSION_1_2, true), kSpirv1_5);
}

}  // namespace
}  // namespace qor::graphics

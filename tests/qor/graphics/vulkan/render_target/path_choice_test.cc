/*
 * Checks how the render target path and its formats are chosen from what a device can do, without
 * needing a real one. Device holds made-up properties and sets of refused formats, and its Choose
 * hands them to ChooseRenderTargetPath as plain values and callbacks. Each test starts from a
 * capable device, takes something away or sets a flag, and then looks at the returned
 * configuration. An empty result means that neither path can work.
 */
#include "qor/graphics/vulkan/render_target/path_choice.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"

namespace qor::graphics::vulkan {
namespace {

using Path = RenderTargetCache::Path;

struct Device {
  // Everything needed is there apart from the interlock, which follows the argument, so a test
  // only removes what it is about.
  explicit Device(bool can_interlock) {
    properties.fragmentShaderPixelInterlock = can_interlock;
    properties.fragmentStoresAndAtomics = properties.sampleRateShading = VK_TRUE;
    properties.standardSampleLocations = VK_TRUE;
    // One more than the default four bindings of shared memory. The interlock path fits with 4 and
    // no longer with 5, which is how the first test rules it out on a capable device.
    properties.maxPerStageDescriptorStorageBuffers = 5;
    // Two samples are left out on purpose, as a later test expects four in their place.
    properties.framebufferColorSampleCounts = properties.sampledImageIntegerSampleCounts =
        VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
  }

  std::optional<RenderTargetConfig> Choose(uint32_t shared_memory_bindings = 4) const {
    // The callbacks read the sets when called, so tests may fill them after construction. A
    // missing format reports no features at all, any other reports all of them.
    return ChooseRenderTargetPath(
        properties, [&](VkFormat format) { return missing.contains(format) ? 0 : ~0u; },
        [&](VkFormat format) {
          return without_4x.contains(format) ? VK_SAMPLE_COUNT_1_BIT
                                             : VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
        },
        shared_memory_bindings);
  }

  VulkanDevice::Properties properties{};
  std::set<VkFormat> missing;
  // Formats whose images refuse four samples.
  std::set<VkFormat> without_4x;
};

TEST(PathChoiceTest, OnlyTheExactNameOnACapableDeviceAsksForTheInterlock) {
  // A wrong case or a trailing space counts as no request, just like the empty name.
  for (const std::string name : {"", "FSI", "fsi ", "fsi"}) {
    test::ScopedFlag flag("render_target_path_vulkan", name);
    EXPECT_EQ(Device(true).Choose()->path == Path::kPixelShaderInterlock, name == "fsi");
    EXPECT_EQ(Device(true).Choose(5)->path, Path::kHostRenderTargets);
    EXPECT_EQ(Device(false).Choose()->path, Path::kHostRenderTargets);
  }
}

TEST(PathChoiceTest, WhatHostTargetsLackMeansTheInterlockOrRefusal) {
  // With linear gamma storage asked for, the host path needs the 16-bit unorm format that the
  // second case removes.
  test::ScopedFlag linear("gamma_render_target_as_unorm16", "true");
  const std::pair<std::set<VkFormat>, const char*> kLacks[] = {
      {{VK_FORMAT_R16G16_SNORM, VK_FORMAT_R16G16_SFLOAT},
       "(R16G16: unavailable, R16G16B16A16: available)"},
      {{VK_FORMAT_R16G16B16A16_UNORM}, "k_8_8_8_8_GAMMA linear storage"},
      {{VK_FORMAT_R32G32_UINT}, "it-exact"},
      {{}, "it-exact"},
  };
  for (const auto& [missing, message] : kLacks) {
    for (const bool can_interlock : {false, true}) {
      test::LogCapture log;
      Device device(can_interlock);
      device.missing = missing;
      // The case without missing formats lacks something else: integer images with more than one
      // sample.
      if (missing.empty()) device.properties.sampledImageIntegerSampleCounts = 1;
      const std::optional<RenderTargetConfig> config = device.Choose();
      EXPECT_EQ(log.Count(message), 1) << message;
      // A host path that cannot work falls back to the interlock even though no flag asks for it.
      // Without the interlock there is no configuration.
      ASSERT_EQ(config.has_value(), can_interlock) << message;
      if (!config) continue;
      EXPECT_EQ(config->path, Path::kPixelShaderInterlock);
      EXPECT_FALSE(config->gamma_linear_unorm16);
    }
  }
}

TEST(PathChoiceTest, MissingFormatsAndSampleCountsHaveStandIns) {
  Device device(false);
  // Only the two-channel signed format is gone, so the four-channel one must stay as it is: each
  // is replaced on its own.
  device.missing = {VK_FORMAT_R16G16_SNORM, VK_FORMAT_D24_UNORM_S8_UINT};
  const RenderTargetConfig config = device.Choose().value();
  EXPECT_EQ(config.GetColorVulkanFormat(xenos::ColorRenderTargetFormat::k_16_16),
            VK_FORMAT_R16G16_SFLOAT);
  EXPECT_EQ(config.GetColorVulkanFormat(xenos::ColorRenderTargetFormat::k_16_16_16_16),
            VK_FORMAT_R16G16B16A16_SNORM);
  EXPECT_EQ(config.GetDepthVulkanFormat(xenos::DepthRenderTargetFormat::kD24S8),
            VK_FORMAT_D32_SFLOAT_S8_UINT);
  // The device offers one and four samples but not two.
  EXPECT_EQ(config.GetSampleCount(xenos::MsaaSamples::k2X), VK_SAMPLE_COUNT_4_BIT);
}

// The format's own sample counts are asked, not the device's count for integer attachments.
TEST(PathChoiceTest, IntegerFormatsThatRefuseFourSamplesLeaveThoseTransfersToTheTargetFormats) {
  using enum xenos::ColorRenderTargetFormat;
  using enum xenos::MsaaSamples;
  for (const bool refuses : {false, true}) {
    test::LogCapture log;
    Device device(/*can_interlock=*/false);
    // Refusing this single format is enough to take integer transfers at four samples from both
    // formats tested below.
    if (refuses) device.without_4x = {VK_FORMAT_R32G32_UINT};
    const RenderTargetConfig config = device.Choose().value();
    EXPECT_EQ(config.path, Path::kHostRenderTargets);
    EXPECT_EQ(log.Has("4x UINT ownership transfer images are unsupported"), refuses);
    for (const auto format : {k_16_16, k_32_32_FLOAT}) {
      bool is_integer = false;
      config.GetColorOwnershipTransferVulkanFormat(format, k4X, &is_integer);
      EXPECT_EQ(is_integer, !refuses);
      // Transfers with one sample are not affected and stay integer in both rounds.
      config.GetColorOwnershipTransferVulkanFormat(format, k1X, &is_integer);
      EXPECT_TRUE(is_integer);
    }
  }
}

}  // namespace
}  // namespace qor::graphics::vulkan

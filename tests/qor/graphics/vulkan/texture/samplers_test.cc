/*
 * Checks the sampler cache without drawing anything. One half turns a shader's binding, a fetch
 * constant and the device's abilities into sampler parameters; the other asks for samplers under
 * small device limits. Submission numbers are passed in as plain arguments, so the tests decide
 * what the GPU has completed.
 */
#include "qor/graphics/vulkan/texture/samplers.h"

#include <gtest/gtest.h>

#include "tests/support/gpu_core/plain_textures.h"
#include "tests/support/log_capture.h"
#include "tests/support/vulkan/test_device.h"

namespace qor::graphics::vulkan {
namespace {

using xenos::AnisoFilter;
using xenos::ClampMode;
using xenos::TextureFilter;

class VulkanSamplers : public testing::Test {
 protected:
  test::VulkanTestDevice gpu_;
  // Refers to the device's own properties, so what a test assigns here is what a cache built on
  // that device sees.
  VulkanDevice::Properties& device_ = gpu_.device().properties();
};

TEST_F(VulkanSamplers, ParametersFollowTheInstructionTheConstantAndTheDevice) {
  device_.deviceType = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
  device_.samplerAnisotropy = true;
  device_.maxSamplerAnisotropy = 8.0f;
  device_.samplerMirrorClampToEdge = false;
  const test::ScopedFlag override("anisotropic_override", "5");
  // Every format can do everything except VK_FORMAT_R32_SFLOAT, which can be sampled but not
  // filtered linearly.
  const HostFormats formats = *HostFormats::Choose([](VkFormat format) -> VkFormatFeatureFlags {
    return format == VK_FORMAT_R32_SFLOAT ? uint32_t{VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT} : ~0u;
  });
  const SamplerCache samplers(gpu_.device());
  SpirvShader::SamplerBinding binding{.mag_filter = TextureFilter::kUseFetchConst,
                                      .min_filter = TextureFilter::kLinear,
                                      .mip_filter = TextureFilter::kUseFetchConst,
                                      .aniso_filter = AnisoFilter::kUseFetchConst};
  auto fetch = test::PlainTextures::Fetch(0x10000, 64, 0x20000);
  fetch.clamp_x = ClampMode::kClampToHalfway;
  fetch.clamp_y = ClampMode::kMirrorClampToBorder;
  fetch.border_color = xenos::BorderColor::kOpaqueWhite;
  fetch.mag_filter = TextureFilter::kLinear;
  // Captures by reference, so each call sees the changes made to the fetch constant since the
  // last. Comparing whole words also catches a field that should have stayed at its default.
  const auto get = [&] { return ToWord(samplers.GetSamplerParameters(binding, fetch, formats)); };

  // The instruction's min filter wins over the constant, and the forced anisotropy stops at the
  // device's 8:1. Without mirrored clamping to the edge, kMirrorClampToBorder becomes
  // kMirroredRepeat. The white border is left out because neither resulting mode shows a border,
  // so samplers that differ only in an invisible colour stay one.
  SamplerParameters expected{.clamp_x = ClampMode::kClampToEdge,
                             .clamp_y = ClampMode::kMirroredRepeat,
                             .clamp_z = ClampMode::kClampToEdge,
                             .mag_linear = 1,
                             .min_linear = 1,
                             .mip_linear = 1,
                             .aniso_filter = AnisoFilter::kMax_8_1};
  EXPECT_EQ(get(), ToWord(expected));

  // The base map filter turns off mip filtering, and with it anisotropy, even though the flag
  // still forces it.
  fetch.mip_filter = TextureFilter::kBaseMap;
  fetch.mip_min_level = expected.mip_min_level = 3;
  expected.mip_base_map = 1;
  expected.mip_linear = 0;
  expected.aniso_filter = AnisoFilter::kDisabled;
  EXPECT_EQ(get(), ToWord(expected));

  // The format cannot be filtered linearly, so mag and min become point filters although the
  // instruction asks for linear. The border colour now counts, since x clamps to the border.
  fetch.format = xenos::TextureFormat::k_32_FLOAT;
  fetch.aniso_filter = AnisoFilter::kMax_2_1;
  fetch.clamp_x = expected.clamp_x = ClampMode::kClampToBorder;
  expected.border_color = xenos::BorderColor::kOpaqueWhite;
  expected.mag_linear = expected.min_linear = 0;
  EXPECT_EQ(get(), ToWord(expected));
}

// Its anisotropic filtering brings texels of the wrong place into the picture.
TEST_F(VulkanSamplers, ASoftwareDeviceFiltersTrilinearlyWhateverIsForced) {
  device_.deviceType = VK_PHYSICAL_DEVICE_TYPE_CPU;
  device_.samplerAnisotropy = true;
  device_.maxSamplerAnisotropy = 16.0f;
  const test::ScopedFlag override("anisotropic_override", "5");
  const HostFormats formats = *HostFormats::Choose([](VkFormat) { return ~0u; });
  const SamplerCache samplers(gpu_.device());
  auto fetch = test::PlainTextures::Fetch(0x10000, 64, 0x20000);
  fetch.mag_filter = fetch.min_filter = fetch.mip_filter = TextureFilter::kLinear;
  fetch.aniso_filter = AnisoFilter::kMax_4_1;
  const SpirvShader::SamplerBinding binding{.mag_filter = TextureFilter::kUseFetchConst,
                                            .min_filter = TextureFilter::kUseFetchConst,
                                            .mip_filter = TextureFilter::kUseFetchConst,
                                            .aniso_filter = AnisoFilter::kUseFetchConst};
  const SamplerParameters parameters = samplers.GetSamplerParameters(binding, fetch, formats);
  EXPECT_EQ(parameters.aniso_filter, AnisoFilter::kDisabled);
  EXPECT_TRUE(parameters.mag_linear && parameters.min_linear && parameters.mip_linear);
}

TEST_F(VulkanSamplers, AtTheLimitTheOldestGoesOnceItsSubmissionHasCompleted) {
  // With this limit the cache holds two samplers and the third distinct one overflows. The mip
  // level serves merely to make the parameters differ.
  device_.maxSamplerAllocationCount = 22;
  SamplerCache samplers(gpu_.device());
  bool overflowed;
  const auto use = [&](uint32_t level, uint64_t current, uint64_t completed) {
    return samplers.UseSampler(SamplerParameters{.mip_min_level = level}, current, completed,
                               overflowed);
  };
  const VkSampler kept = use(0, 1, 0);
  use(1, 2, 0);
  // Finding the sampler again also renews its last use from submission 1 to 3. That makes level 1,
  // last used in submission 2, the oldest.
  EXPECT_EQ(use(0, 3, 0), kept);

  EXPECT_FALSE(use(2, 3, 1));
  EXPECT_TRUE(overflowed);
  // Freeing one sampler means waiting for submission 2. Asking for more than the cache holds gives
  // the latest use of them all, 3.
  EXPECT_EQ(samplers.GetSubmissionToAwaitOnSamplerOverflow(1), 2u);
  EXPECT_EQ(samplers.GetSubmissionToAwaitOnSamplerOverflow(9), 3u);

  // Submission 2 has completed, so level 2 takes the place of level 1. Afterwards both samplers
  // were last used in submission 3, and level 1 finds no room.
  EXPECT_TRUE(use(2, 3, 2));
  EXPECT_EQ(use(0, 3, 2), kept);
  EXPECT_FALSE(use(1, 3, 2));
}

TEST_F(VulkanSamplers, ChromaBordersBeyondTheDevicesLimitFallBackWithOneWarning) {
  ASSERT_TRUE(device_.customBorderColors);
  device_.maxCustomBorderColorSamplers = 1;
  const test::LogCapture log;
  SamplerCache samplers(gpu_.device());
  for (const uint32_t level : {0, 1, 2}) {
    const SamplerParameters parameters{.clamp_x = ClampMode::kClampToBorder,
                                       .border_color = xenos::BorderColor::kCrYCbBlack,
                                       .mip_min_level = level};
    bool overflowed;
    EXPECT_TRUE(samplers.UseSampler(parameters, 1, 0, overflowed));
    // Level 0 takes the one custom border colour. Level 1 falls back and warns; level 2 falls back
    // silently, so the count stays at 1.
    EXPECT_EQ(log.Count("maxCustomBorderColorSamplers limit (1) reached"), level == 0 ? 0 : 1);
  }
}

}  // namespace
}  // namespace qor::graphics::vulkan

/*
 * Drives the Vulkan backend with guest packet streams, captures the picture that each present
 * leaves, and compares it with values worked out on the CPU. The gamma helpers load a ramp and a
 * one-row front buffer in a single stream, so one captured row covers the whole ramp. Device
 * functions are replaced through the device's own table, either to refuse objects and so force a
 * fallback, or to count what is created. Such replacements cannot capture, so they reach the real
 * functions through statics that are set before the table is changed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "tests/support/log_capture.h"
#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::PresentedPicture;
using test::Scene;
using test::VulkanBackend;
using ui::vulkan::VulkanDevice;
using xenos::TextureFormat;

// The compute gamma pipelines are those whose layout has three sets.
void RefuseComputeGammaPipelines(VulkanDevice& device) {
  // A second call for the same device would save the replacements as the real functions, and they
  // would then call themselves without end. Call this once for each device.
  static ui::vulkan::DeviceFunctions real;
  static VkPipelineLayout gamma_layout;
  real = device.functions();
  // Reset because the static outlives the device: a handle left from an earlier test would keep
  // the new device's layout from being noted.
  gamma_layout = VK_NULL_HANDLE;
  device.functions().vkCreatePipelineLayout = [](VkDevice owner, const auto* info, auto* allocator,
                                                 VkPipelineLayout* layout) {
    const VkResult result = real.vkCreatePipelineLayout(owner, info, allocator, layout);
    // Only the first such layout is kept, so a later one with three sets would still get its
    // pipelines.
    if (info->setLayoutCount == 3 && !gamma_layout) gamma_layout = *layout;
    return result;
  };
  device.functions().vkCreateComputePipelines = [](VkDevice owner, VkPipelineCache cache,
                                                   uint32_t count, const auto* info, auto... rest) {
    // Other compute pipelines are still made, which limits the failure to the gamma step.
    if (info->layout == gamma_layout) return VK_ERROR_OUT_OF_HOST_MEMORY;
    return real.vkCreateComputePipelines(owner, cache, count, info, rest...);
  };
}

// Makes the device fail to create a buffer that is a uniform texel buffer and nothing else. The
// usage is compared whole, not tested for the bit, so a buffer that may also be a transfer
// destination, for instance, is still created.
void RefuseHostVisibleRamp(VulkanDevice& device) {
  static PFN_vkCreateBuffer real;
  real = device.functions().vkCreateBuffer;
  device.functions().vkCreateBuffer = [](VkDevice owner, const auto* info, auto... rest) {
    if (info->usage == VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT)
      return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    return real(owner, info, rest...);
  };
}

// A front buffer of one row, with red and blue exchanged by its swizzle.
PresentedPicture PresentRow(VulkanBackend& backend, TextureFormat format,
                            const std::vector<uint32_t>& texels, test::PacketStream packets = {}) {
  using enum xenos::TextureSwizzle;
  const uint32_t address = backend.Allocate(4 * texels.size());
  backend.Write(address, texels);
  const auto width = static_cast<uint32_t>(texels.size());
  xenos::yu_gpu_texture_fetch_t fetch = Scene::ResolvedTexture(address, format);
  fetch.tiled = 0;
  // The pitch counts blocks of 32 texels, so the row must be a multiple of 32 long: 256 texels
  // give 8, and 1024 give 32.
  fetch.pitch = width / 32;
  fetch.endianness = xenos::Endian::kSwapBytesIn32;
  // Sizes are stored less one. The height left at zero therefore means one row.
  fetch.size = ToWord(xenos::TextureSize2D{.width = width - 1});
  fetch.swizzle = xenos::MakeTextureSwizzle(kZ, kY, kX, kW);
  backend.Run(packets.Present(fetch, width, 1));
  return backend.Capture().value();
}

// Loads a 256-entry table and shows a row that looks up every entry in each channel. Entries rise
// by 3, 5 and 7 by channel and wrap at 1024. As the steps are odd, no two entries of a channel are
// equal, so a lookup that is off by one fails. With seed 100, entry 10 of channel 1 is 10 * 5 +
// 100 = 150.
void ExpectTableRamp(VulkanBackend& backend, uint32_t seed) {
  const auto level = [&](uint32_t index, uint32_t channel) {
    return (index * (3 + 2 * channel) + seed) % 1024;
  };
  test::PacketStream packets;
  // The index is written once and the 256 data writes follow it, so the test also relies on the
  // index moving on by itself.
  packets.Register(regno::GAMMA_RAMP_INDEX, 0);
  std::vector<uint32_t> texels;
  for (uint32_t i = 0; i < 256; ++i) {
    packets.Register(regno::GAMMA_RAMP_TABLE_DATA,
                     level(i, 0) << 20 | level(i, 1) << 10 | level(i, 2));
    // The channels of one texel look up different entries: texel 1 asks for entries 1, 254 and
    // 0x54. A channel that used another's index would be noticed.
    texels.push_back(i << 16 | (255 - i) << 8 | (i ^ 0x55));
  }
  const PresentedPicture picture = PresentRow(backend, TextureFormat::k_8_8_8_8, texels, packets);
  EXPECT_TRUE(picture.is_8bpc);
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(picture.Channel(i, 0, 0), level(i, 0)) << i;
    ASSERT_EQ(picture.Channel(i, 0, 1), level(255 - i, 1)) << i;
    ASSERT_EQ(picture.Channel(i, 0, 2), level(i ^ 0x55, 2)) << i;
  }
}

// Loads the piecewise linear ramp, 128 segments for each channel, and shows all 1024 values of a
// 10-bit channel. Each segment thus spans 8 input values.
void ExpectPwlRamp(VulkanBackend& backend) {
  // The largest base is 127 * 500 = 63500, which still fits the low 16 bits of the register.
  const auto base = [](uint32_t segment, uint32_t channel) {
    return segment * (500 - 100 * channel);
  };
  // Much steeper than the step from one base to the next, so interpolating towards the next base
  // instead of using the segment's own rise would give other levels.
  const auto rise = [](uint32_t channel) { return 3000 + 1000 * channel; };
  test::PacketStream packets;
  packets.Register(regno::GAMMA_RAMP_INDEX, 0);
  // A segment's three channels are written one after another before the next segment begins.
  for (uint32_t i = 0; i < 128 * 3; ++i) {
    packets.Register(regno::GAMMA_RAMP_PWL_DATA, base(i / 3, i % 3) | rise(i % 3) << 16);
  }
  const auto input = [](uint32_t x, uint32_t channel) { return (x + 300 * channel) % 1024; };
  std::vector<uint32_t> texels;
  for (uint32_t x = 0; x < 1024; ++x) {
    texels.push_back(input(x, 0) << 20 | input(x, 1) << 10 | input(x, 2));
  }
  const PresentedPicture picture =
      PresentRow(backend, TextureFormat::k_2_10_10_10, texels, packets);
  EXPECT_FALSE(picture.is_8bpc);
  for (uint32_t i = 0; i < 1024 * 3; ++i) {
    const uint32_t x = i / 3, channel = i % 3, value = input(x, channel);
    // The ramp is 16 bits wide and the picture 10, hence the division by 64. At x = 101, channel 1
    // has the value 401: segment 50 starts at 20000, one eighth of 4000 adds 500, and 20500 / 64
    // is about 320.3.
    const double level = (base(value / 8, channel) + value % 8 * rise(channel) / 8.0) / 64;
    // The last red segment goes past the top: (63500 + 7 * 3000 / 8) / 64 is about 1033, which has
    // to show as 1023.
    ASSERT_NEAR(picture.Channel(x, 0, channel), std::min(level, 1023.0), 1.0)
        << x << " " << channel;
  }
}

// What the device is allowed to offer, and so which way the gamma step has to take. A false field
// takes the matching ability away.
struct GammaPath {
  const char* name;
  bool compute;
  bool view_swizzles;
  bool host_visible_ramp;
};

class VulkanGamma : public testing::TestWithParam<GammaPath> {};

TEST_P(VulkanGamma, BothRampsMatchTheirArithmetic) {
  const GammaPath& path = GetParam();
  test::LogCapture log;
  // Passed to the constructor because a pipeline or buffer made before the changes would escape
  // them.
  VulkanBackend backend({.alter_device = [&](VulkanDevice& device) {
    if (!path.compute) RefuseComputeGammaPipelines(device);
    device.properties().imageViewFormatSwizzle = path.view_swizzles;
    if (!path.host_visible_ramp) RefuseHostVisibleRamp(device);
  }});
  // More uploads than the ramp has copies, and pictures of changing sizes.
  for (uint32_t seed = 0; seed < 4; ++seed) ExpectTableRamp(backend, 100 * seed);
  // A table follows again, so state left behind by the other kind of ramp would show.
  ExpectPwlRamp(backend);
  ExpectTableRamp(backend, 7);
  EXPECT_EQ(log.Has("keeping graphics fallback"), !path.compute);
}

// Four of the eight combinations, chosen so that any two of the switches meet in all four of their
// pairings.
INSTANTIATE_TEST_SUITE_P(, VulkanGamma,
                         testing::Values(GammaPath{"Compute", true, true, true},
                                         GammaPath{"GraphicsStaged", false, true, false},
                                         GammaPath{"ComputeRedBlueStaged", true, false, false},
                                         GammaPath{"GraphicsRedBlue", false, false, true}),
                         [](const auto& info) { return info.param.name; });

TEST(VulkanSwap, PictureSettingsTakeEffectAtTheNextSwap) {
  VulkanBackend backend;
  Scene scene(backend);
  EXPECT_EQ(scene.Clear(0x808080).Show().Rgb(0, 0), 0x808080u);
  // Nothing is drawn or cleared after this, so only the setting can account for the brighter
  // second picture.
  test::ScopedFlag brightness("vn_brightness", "25");
  // Channels are read on a 10-bit scale: 0x80 comes to about 514, and the bound is 0x88 * 4 = 544.
  EXPECT_GT(scene.Show().Channel(0, 0, 0), 0x88u * 4);
}

TEST(VulkanSwap, FxaaSoftensADiagonalEdgeAndNothingElse) {
  VulkanBackend backend;
  Scene scene(backend);
  scene.Clear(0).Color(0xFFFFFF).Draw(xenos::PrimitiveType::kTriangleList,
                                      {{0, 0}, {64, 0}, {0, 22}});
  const PresentedPicture sharp = scene.Show();
  // With only pure black and white here, any other colour below must come from the effect.
  ASSERT_EQ(sharp.Count(0) + sharp.Count(0xFFFFFF), sharp.texels.size());

  for (const char* effect : {"fxaa", "fxaa_extreme"}) {
    SCOPED_TRACE(effect);
    test::ScopedFlag flag("swap_post_effect", effect);
    const PresentedPicture soft = scene.Show();
    EXPECT_FALSE(soft.is_8bpc);
    uint32_t changed = 0;
    for (uint32_t i = 0; i < soft.texels.size(); ++i) {
      const uint32_t x = i % soft.width, y = i / soft.width;
      if (soft.Rgb(x, y) == sharp.Rgb(x, y)) continue;
      ++changed;
      // The edge runs from (0, 22) to (64, 0). At column 31 it lies at 22 * (1 - 31.5 / 64), about
      // 11.2, so only rows 9 to 12 may change there.
      EXPECT_LT(std::abs(y + 0.5 - 22 * (1 - (x + 0.5) / 64)), 2.0) << x << " " << y;
      // A full swap of black and white would be 1023. The casts keep the difference signed.
      EXPECT_LT(std::abs(int(soft.Channel(x, y, 0)) - int(sharp.Channel(x, y, 0))), 1000);
    }
    // Without this, an effect that did nothing would pass.
    EXPECT_GT(changed, 32u);
  }
}

TEST(VulkanSwap, ThePacketChoosesThePartOfAScaledFrontBuffer) {
  VulkanBackend backend({.flags = {{"resolution_scale", "2"}}});
  Scene scene(backend);
  // 2.5 by 3 guest pixels are 5 by 6 at twice the resolution. Stretching a picture drawn at normal
  // size could not give five columns.
  scene.Clear(0).Color(0xFF0000).Rectangle(0, 0, 2.5f, 3).Resolve();
  // A width of 0 shows the whole front buffer, and one beyond its 64 pixels is cut to it. An odd
  // width still scales exactly: 63 gives 126.
  const struct {
    uint32_t packet_width, shown_width;
  } kCases[] = {{64, 128}, {63, 126}, {0, 128}, {100, 128}};
  for (const auto& [packet_width, shown_width] : kCases) {
    scene.packets().Present(Scene::ResolvedTexture(scene.front_buffer()), packet_width, 32);
    scene.Run();
    const PresentedPicture picture = backend.Capture().value();
    EXPECT_EQ(picture.width, shown_width);
    EXPECT_EQ(picture.height, 64u);
    EXPECT_EQ(picture.Count(0xFF0000), 5u * 6);
  }
}

// Atomic so that objects created on different threads are counted correctly.
std::atomic<uint32_t> g_objects_made;

// Replaces each listed device function with one that counts and then forwards. As the function is
// a template argument, every one gets its own lambda without captures, which can become a plain
// function pointer. As above, wrapping the same device twice would make the wrappers call
// themselves.
template <auto... kFunctions>
void CountCreations(VulkanDevice& device) {
  static ui::vulkan::DeviceFunctions real;
  real = device.functions();
  const auto wrap = [&]<auto kFunction>() {
    device.functions().*kFunction = [](auto... arguments) {
      ++g_objects_made;
      return (real.*kFunction)(arguments...);
    };
  };
  (wrap.template operator()<kFunctions>(), ...);
}

TEST(VulkanSwap, FramesReuseTheirObjectsWhetherOrNotTheyAreShown) {
  using Vk = ui::vulkan::DeviceFunctions;
  enum { kShown, kNoFrontBuffer, kNoPresenter };
  for (const auto kind : {kShown, kNoFrontBuffer, kNoPresenter}) {
    VulkanBackend backend({.with_presenter = kind != kNoPresenter, .with_validation = false});
    Scene scene(backend);
    scene.BindVertices(Scene::RectangleVertices(0, 0, 2, 2));
    const auto run_frames = [&](uint32_t count) {
      for (uint32_t frame = 0; frame < count; ++frame) {
        scene.Color(frame).packets().Draw(xenos::PrimitiveType::kTriangleFan, 3);
        // A texture at address zero stands for a frame without a front buffer.
        scene.Resolve().packets().Present(
            Scene::ResolvedTexture(kind == kNoFrontBuffer ? 0 : scene.front_buffer()), 64, 32);
      }
      scene.Run();
    };
    // The warm-up creates what later frames should reuse. Its creations go uncounted because the
    // wrappers are installed only afterwards.
    run_frames(10);
    // The counter is shared by the three kinds, so each must start it again.
    g_objects_made = 0;
    CountCreations<&Vk::vkAllocateDescriptorSets, &Vk::vkAllocateMemory, &Vk::vkCreateBuffer,
                   &Vk::vkCreateCommandPool, &Vk::vkCreateFence, &Vk::vkCreateFramebuffer,
                   &Vk::vkCreateImageView, &Vk::vkCreateGraphicsPipelines>(backend.device());
    // One new object in every frame would already bring the count to 100, far over the limit.
    run_frames(100);
    // The first frames may not have had all three in flight.
    EXPECT_LE(g_objects_made, 32u) << kind;
  }
}

}  // namespace
}  // namespace qor::graphics

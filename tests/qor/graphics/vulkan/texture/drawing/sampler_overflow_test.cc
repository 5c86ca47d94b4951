/*
 * Draws one row per clamp mode from a resolved picture of four coloured columns, on a device that
 * leaves the cache room for a single sampler. Each change of mode needs that sampler's place while
 * the draw before may still be using it. The colours in the shown picture tell whether each row
 * was drawn with its own mode.
 */
#include <gtest/gtest.h>

#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::Scene;
using xenos::ClampMode;

TEST(VulkanSamplerOverflow, DrawsWaitForTheOnlySamplerAndEachGetsItsOwn) {
  test::VulkanBackend backend({.alter_device = [](ui::vulkan::VulkanDevice& device) {
    device.properties().maxSamplerAllocationCount = 21;
  }});
  Scene scene(backend);
  // Red, green, blue and yellow columns.
  const uint32_t address = backend.Allocate(4 * Scene::kWidth * Scene::kHeight);
  // The rectangles overlap and shrink, so their order matters: each leaves a strip of the one
  // before, and the clear colour remains on the right.
  scene.Clear(0xFFFF00).Color(0x0000FF).Rectangle(0, 0, 48, 32).Color(0x00FF00);
  scene.Rectangle(0, 0, 32, 32)
      .Color(0xFF0000)
      .Rectangle(0, 0, 16, 32)
      .Resolve({.address = address});

  // The shader samples at x = 1.375. Repeating gives 0.375, in the green second quarter; mirroring
  // gives 2 - 1.375 = 0.625, in the blue third; the edge is yellow and the border white. The last
  // case needs the first mode again after its sampler had to make room.
  const std::pair<ClampMode, uint32_t> cases[] = {{ClampMode::kRepeat, 0x00FF00},
                                                  {ClampMode::kMirroredRepeat, 0x0000FF},
                                                  {ClampMode::kClampToEdge, 0xFFFF00},
                                                  {ClampMode::kClampToBorder, 0xFFFFFF},
                                                  {ClampMode::kRepeat, 0x00FF00}};
  scene.PixelShader("mov r1, c1; tfetch2D r0, r1.xy, tf1; alloc colors; mov oC0, r0");
  scene.PixelConstant(1, {1.375f, 0.5f});
  auto fetch = Scene::ResolvedTexture(address);
  fetch.border_color = xenos::BorderColor::kOpaqueWhite;
  for (uint32_t row = 0; row < std::size(cases); ++row) {
    fetch.clamp_x = cases[row].first;
    scene.Set(regno::TextureFetchConstant(1), fetch).Rectangle(0, row, 8, row + 1);
  }
  const test::PresentedPicture picture = scene.Show();
  for (uint32_t row = 0; row < std::size(cases); ++row) {
    EXPECT_EQ(picture.Rgb(4, row), cases[row].second) << row;
  }
}

}  // namespace
}  // namespace qor::graphics

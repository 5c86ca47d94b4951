// The two paths through the plug-in. With the interlock nothing is ever transferred, so it shows
// what transfers should leave.
#include <gtest/gtest.h>

#include "tests/support/newer_driver.h"
#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::PresentedPicture;
using test::Scene;

constexpr uint32_t kBackground = 0x102030;
constexpr uint32_t kTriangle = 0xC08040;
constexpr uint32_t kSquare = 0x00FF00;

// Draws with four samples, looks at those as the pixels of a surface twice as wide, and draws
// again.
PresentedPicture DrawThroughTwoViews(const char* path) {
  test::VulkanBackend backend({.flags = {{"render_target_path_vulkan", path}}});
  Scene scene(backend);
  scene.Set(reg::RB_SURFACE_INFO{.surface_pitch = 80, .msaa_samples = xenos::MsaaSamples::k4X});
  scene.Clear(kBackground).Color(kTriangle);
  scene.Draw(Scene::PrimitiveType::kTriangleList, {{1, 1}, {30, 4}, {7, 15}});
  scene.Set(reg::RB_SURFACE_INFO{.surface_pitch = 160});
  return scene.Color(kSquare).Rectangle(40, 20, 50, 30).Show();
}

TEST(RenderTargetPathsNewerDriver, AgreeOnSamplesSeenThroughAnotherView) {
  if (!test::RunHereOnTheNewerDriver()) return;
  const PresentedPicture host = DrawThroughTwoViews("");
  const PresentedPicture interlock = DrawThroughTwoViews("fsi");
  EXPECT_EQ(host.Count(kSquare), 100);
  // Four times the triangle's 194 pixels.
  EXPECT_NEAR(host.Count(kTriangle), 776, 10);
  for (uint32_t y = 0; y < Scene::kHeight; ++y) {
    for (uint32_t x = 0; x < Scene::kWidth; ++x) {
      ASSERT_EQ(interlock.Rgb(x, y), host.Rgb(x, y)) << "at " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace qor::graphics

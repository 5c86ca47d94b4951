// The sample's island as both renderers draw it, in the real program.
#include <gmock/gmock.h>

#include "tests/support/older_driver/older_driver.h"
#include "tests/support/title_window/title_window.h"

namespace {

using test::Picture;
using test::Renderer;
using test::TitleWindow;
using testing::HasSubstr;
using testing::Not;

constexpr char kIsland[] = "scene island\nclock 3";
// The tolerance between the renderers: a component may differ by this much, and a share of the
// pixels, along the edges, by more.
constexpr int kTolerance = 3;
constexpr double kEdgePixels = 0.002;

bool IsNearly(const Picture& shown, const Picture& reference) {
  return test::ShareThatDiffers(shown, reference, kTolerance) < kEdgePixels;
}

Picture DrawnByThePlugin() {
  TitleWindow run(Renderer::kPlugin, kIsland, test::kPlainPicture);
  // A pixel of the frame's last draws.
  return run.WaitForPicture("island_plugin", [](const Picture& shown) {
    return test::IsNear(shown.At(1150, 671), 0x91E468, 16);
  });
}

TEST(Pictures, TheNativeRenderersFramesAreThePluginsAndItsDrawsAllVerify) {
  const Picture reference = DrawnByThePlugin();
  TitleWindow run(Renderer::kNative, kIsland,
                  std::string(test::kPlainPicture) +
                      "cvar.prismark_verify = true\ncvar.prismark_verify_at = 30\n"
                      "cvar.prismark_verify_frames = 2\n");
  // Draws are left out until their pipelines are made.
  const Picture picture = run.WaitForPicture(
      "island_native", [&](const Picture& shown) { return IsNearly(shown, reference); });
  EXPECT_LT(test::ShareThatDiffers(picture, reference, kTolerance), kEdgePixels);
  ASSERT_TRUE(run.program().WaitFor("verify: shaders with memexport"));
  EXPECT_THAT(run.program().output(), HasSubstr("fully match the rebuilt state (100.0 %)"));
  EXPECT_THAT(run.program().output(), Not(HasSubstr("[error]")));
}

TEST(Pictures, ThePluginDrawsWhenTheRendererFindsNoDeviceToRunOn) {
  const Picture reference = DrawnByThePlugin();
  TitleWindow run(Renderer::kNative, kIsland, test::kPlainPicture, test::OlderDriverEnvironment());
  const Picture picture = run.WaitForPicture(
      "island_older_driver", [&](const Picture& shown) { return IsNearly(shown, reference); });
  EXPECT_EQ(test::ShareThatDiffers(picture, reference, 0), 0);
  EXPECT_THAT(run.program().output(), HasSubstr("renderer: no host device; the Xenos path draws"));
  EXPECT_THAT(run.program().output(), Not(HasSubstr("[prismark] renderer on")));
}

}  // namespace

// The sample title through the real hooks, queue, renderer and swap chain.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qor/base/text.h"
#include "tests/support/layer_messages.h"
#include "tests/support/newer_driver.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"

namespace {

using test::kPlainPicture;
using test::Picture;
using test::Renderer;
using test::ShareThatDiffers;
using test::TitleWindow;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The setting is a line of configuration added to the common ones, and the announcement a piece of
// the output that shows the mode was taken up. The name also ends the test's name, so it must be
// unique and made of letters, digits or underscores.
struct Mode {
  const char *name, *setting, *announcement;
  const char* scene;
  // A pixel of the scene's last draws.
  uint32_t x, y, color;
};

// Waits until a pixel of the last draws has its colour, give or take 16, which tells a complete
// picture from one still being built up. The run is local and goes out of scope before the caller
// opens the native one.
Picture DrawnByThePlugin(const Mode& mode) {
  TitleWindow run(Renderer::kPlugin, mode.scene, kPlainPicture);
  return run.WaitForPicture(fmt::format("{}_plugin", mode.name), [&](const Picture& shown) {
    return test::IsNear(shown.At(mode.x, mode.y), mode.color, 16);
  });
}

class NativePicture : public testing::TestWithParam<Mode> {};

TEST_P(NativePicture, IsThePlugins) {
  constexpr int kTolerance = 3;
  // A share of the whole picture: of 1280 x 720 pixels it would be about 1843.
  constexpr double kEdgePixels = 0.002;
  const Mode& mode = GetParam();
  const Picture reference = DrawnByThePlugin(mode);
  TitleWindow run(Renderer::kNative, mode.scene, std::string(kPlainPicture) + mode.setting);
  // Draws are left out until their pipelines are made.
  const Picture picture = run.WaitForPicture(mode.name, [&](const Picture& shown) {
    return ShareThatDiffers(shown, reference, kTolerance) < kEdgePixels;
  });
  // The wait by itself asserts nothing, so the same measure is taken again on the picture it
  // returned.
  EXPECT_LT(ShareThatDiffers(picture, reference, kTolerance), kEdgePixels);
  EXPECT_THAT(run.program().output(), HasSubstr(mode.announcement));
  // Shaders and constants reach the hooks only once the engine's own GPU path is off.
  EXPECT_THAT(run.program().output(), HasSubstr("sample: the engine uses the graphics library"));
  EXPECT_THAT(run.program().output(), Not(HasSubstr("[error]")));
}

constexpr Mode kModes[] = {
    {"Threaded", "", "on a thread of its own", "scene island\nclock 3", 1150, 671, 0x91E468},
    {"Inline", "cvar.prismark_thread = false", "runs on the game's render thread", "scene recorded",
     400, 90, 0x0000FF},
    {"WithSwaps", "cvar.prismark_present_with_swaps = true", "executes their swaps",
     "scene primitives", 720, 270, 0xFFFF00},
};
// The empty prefix leaves names such as NativePicture.IsThePlugins/Inline.
INSTANTIATE_TEST_SUITE_P(, NativePicture, testing::ValuesIn(kModes),
                         [](const auto& info) { return info.param.name; });

TEST(NativeTitle, CountsGuestPixelsAtAnyScaleAndFollowsTheWindow) {
  constexpr uint32_t kBackdrop = 0x333333;
  {
    TitleWindow run(Renderer::kNative, "scene queries", "");
    ASSERT_TRUE(run.program().WaitFor("render scale 1.0000 x 1.0000"));
    EXPECT_TRUE(run.program().WaitFor("query counted 9216 samples"));
  }
  TitleWindow run(Renderer::kNative, "scene queries",
                  "cvar.window_width = 2560\ncvar.window_height = 1440");
  ASSERT_TRUE(run.program().WaitFor("render scale 2.0000 x 2.0000"));
  // The same count as at scale 1. At 2 x 2 the host has four pixels for one of the guest's, 36864
  // for these 9216, so the result must be brought back to guest pixels before the title sees it.
  EXPECT_TRUE(run.program().WaitFor("query counted 9216 samples"));

  // The picture keeps 16:9, so 360 rows give it 640 columns, and (1000 - 640) / 2 = 180 columns
  // stay black on either side: 0 to 179 and 820 to 999.
  test::Xdotool({"windowsize", run.FindWindow(), "1000", "360"});
  const auto is_fitted = [&](const Picture& shown) {
    const auto is_backdrop = [&](uint32_t x) {
      return test::IsNear(shown.At(x, 350), kBackdrop, 2);
    };
    // The width is compared first, so a picture from before the resize is turned down without a
    // look at its pixels.
    return shown.width == 1000 && shown.At(179, 350) == 0 && is_backdrop(180) && is_backdrop(819) &&
           shown.At(820, 350) == 0;
  };
  EXPECT_TRUE(is_fitted(run.WaitForPicture("fitted", is_fitted)));
}

// At no density there is no tuft, so the grass's passes, which run each frame, are left out.
TEST(NativeTitle, GrowsGrassOnlyAtADensityAboveNone) {
  for (const auto& [density, grows] : {std::pair{"0.7", true}, {"0", false}}) {
    TitleWindow run(Renderer::kNative, "scene island\nreport_frame 10",
                    fmt::format("cvar.native_grass_density = {}", density));
    // Ten frames must have been drawn before the output is searched; otherwise the missing line at
    // density 0 could just mean that it was too early.
    ASSERT_TRUE(run.program().WaitFor("sample: drew 10 frames"));
    EXPECT_EQ(qor::Contains(run.program().output(), "grass prototype: terrain draw"), grows)
        << density;
  }
}

// A hidden window keeps the message box about an early end away. On either driver, under the
// newest layer.
TEST(NativeTitle, EndsInOrderWithTheValidationLayerSilent) {
  for (const test::Driver driver : {test::Driver::kSystem, test::Driver::kNewer}) {
    if (driver == test::Driver::kNewer && !test::HasTheNewerDriver()) continue;
    SCOPED_TRACE(driver == test::Driver::kSystem ? "the system's driver" : "the newer driver");
    TitleWindow run(Renderer::kNative, "scene island\nframes 6",
                    "cvar.prismark_present_with_swaps = true\ncvar.window_start = hidden",
                    {"QOR_FULL_TEARDOWN=1", "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation"},
                    test::NewestLayerLauncher(driver));
    // Waiting for the exit first means that the output searched below also holds what was printed
    // during the teardown.
    EXPECT_EQ(run.program().Wait(), 0);
    EXPECT_THAT(run.program().output(), HasSubstr("sample: drew 6 frames"));
    EXPECT_THAT(test::FailingLayerMessages(test::LayerMessagesIn(run.program().output())),
                IsEmpty());
  }
}

}  // namespace

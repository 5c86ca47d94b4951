#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>

#include "tests/support/title_window/title_window.h"
#include "tests/support/wait.h"

namespace prismark {
namespace {

using test::Picture;
using test::Renderer;
using test::TitleWindow;
using testing::HasSubstr;

// The opaque scene in two ranges of depth, and nothing over it.
constexpr char kScene[] = "scene island\nclock 3\npartition 30\nhud 0\nweapon 0";
constexpr char kNoLighting[] = "cvar.native_ao_mode = 0\ncvar.native_gi_mode = 0\n";

// The share of pixels of the rows from `top` to `bottom` (shares of the height) that differ.
double ShareThatDiffers(const Picture& a, const Picture& b, double top, double bottom) {
  if (a.width != b.width || a.height != b.height) return 1;
  size_t differing = 0, all = 0;
  for (uint32_t y = top * a.height; y < bottom * a.height; ++y) {
    for (uint32_t x = 0; x < a.width; ++x, ++all) {
      differing += !test::IsNear(a.At(x, y), b.At(x, y), 6);
    }
  }
  return static_cast<double>(differing) / std::max<size_t>(all, 1);
}

// The share of the sky's pixels, those of the top rows of `a` that are no greener than blue, that
// differ in `b`. Grass may grow on a hill that reaches into those rows, never into the sky.
double ShareOfSkyThatDiffers(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return 1;
  size_t differing = 0, sky = 0;
  for (size_t i = 0; i < size_t{a.width} * uint32_t(0.15 * a.height); ++i) {
    const uint32_t pixel = a.pixels[i];
    if ((pixel & 0xFF) < (pixel >> 8 & 0xFF)) continue;
    ++sky;
    differing += !test::IsNear(pixel, b.pixels[i], 6);
  }
  return static_cast<double>(differing) / std::max<size_t>(sky, 1);
}

// Settings under which the native renderer logs each frame with the draws it skipped, the text
// that begins that line, and the text of a frame that it drew whole.
constexpr char kEachFrameLogged[] = "cvar.prismark_hitch_ms = 0.001\n";
constexpr char kFrameLogged[] = "[prismark] hitch: frame ";
constexpr char kDrawnWhole[] = "draws skipped: 0 translating, 0 compiling";
// The plug-in draws no frame before its pipelines are made, and the title reports each frame once
// the GPU has run it.
constexpr char kPluginDrawsWhole[] = "cvar.async_shader_compilation = false\n";
constexpr char kEachFrameReported[] = "\nreport_every 1";
constexpr char kReported[] = "sample: drew ";

// Whether `text` has been logged `times` over, awaited frame by frame (`frame` is logged once a
// frame): under a sanitizer on a loaded machine a frame of the title takes up to minutes, and what
// is awaited comes within a number of frames, not of seconds.
[[nodiscard]] bool LoggedWithinFrames(TitleWindow& run, std::string_view text, int times = 1,
                                      std::string_view frame = kFrameLogged) {
  constexpr int kMostFrames = 300;
  constexpr std::chrono::seconds kLongestFrame(200);
  const test::Program& program = run.program();
  return test::WaitWithinSteps([&] { return program.Count(text) >= times || program.ended(); },
                               [&] { return program.Count(frame); }, kMostFrames, kLongestFrame) &&
         program.Count(text) >= times;
}

// Whether `whole_frame` has been logged for a few frames. A frame that is drawn while pipelines
// compile leaves draws out, and a loaded machine draws few frames in a second: counting the
// pictures taken would show the window before the scene or without some of it. Since the scene
// stands still, every whole frame is the same, and a few of them cover those that the window
// system still holds.
[[nodiscard]] bool DrawsWhole(TitleWindow& run, std::string_view whole_frame = kDrawnWhole,
                              std::string_view frame = kFrameLogged) {
  constexpr int kWholeFrames = 4;
  return LoggedWithinFrames(run, whole_frame, kWholeFrames, frame);
}

Picture Shown(TitleWindow& run, std::string_view name) {
  return run.WaitForPicture(name, [](const Picture&) { return true; });
}

// Whether the picture shows more than one colour, as a window that shows no frame yet does not.
bool ShowsSomething(const Picture& picture) {
  return std::ranges::any_of(picture.pixels,
                             [&](uint32_t pixel) { return pixel != picture.pixels.front(); });
}

// The picture of a scene that stands still, once the window shows the same one a frame later. The
// program may have run its frames while the window still shows none of them, or an earlier one:
// a loaded machine keeps the thread that presents them waiting.
Picture ShownStill(TitleWindow& run, std::string_view name, std::string_view frame) {
  const test::Program& program = run.program();
  // The frames counted after the earlier picture was taken, and before the one now judged.
  Picture earlier;
  int frames_after_earlier = 0;
  int frames_before_this = 0;
  return run.WaitForPicture(
      name,
      [&](const Picture& picture) {
        const int frames_before = std::exchange(frames_before_this, program.Count(frame));
        if (!earlier.pixels.empty() && frames_before <= frames_after_earlier) return false;
        if (picture == earlier && ShowsSomething(picture)) return true;
        earlier = picture;
        frames_after_earlier = frames_before_this;
        return false;
      },
      frame);
}

TEST(SceneTitle, GrassGrowsOnTheIslandsGroundInBothDepthRangesWithTheGamesPlants) {
  // Every start switches the native renderer's grass on, so the picture without it is the
  // plug-in's. That run ends before the next starts, so that the two do not share the machine: each
  // keeps the software driver's processors busy, and under a sanitizer holds several gigabytes.
  Picture without;
  {
    TitleWindow bare(Renderer::kPlugin, std::string(kScene) + kEachFrameReported,
                     std::string(kNoLighting) + kPluginDrawsWhole);
    ASSERT_TRUE(DrawsWhole(bare, kReported, kReported));
    without = ShownStill(bare, "grass_off", kReported);
  }
  TitleWindow run(Renderer::kNative, kScene,
                  std::string(kNoLighting) + "cvar.native_grass = true\n" + kEachFrameLogged);
  ASSERT_TRUE(LoggedWithinFrames(run, "plant pictures from the game"));
  ASSERT_TRUE(DrawsWhole(run));
  // The tufts fade in over a time, which is more or fewer frames as the machine is busy: wait,
  // frame by frame, for the scene's sky with grown ground.
  const Picture with = run.WaitForPicture(
      "grass_on",
      [&](const Picture& picture) {
        return ShareOfSkyThatDiffers(without, picture) < 0.002 &&
               ShareThatDiffers(without, picture, 0.8, 1) > 0.2 &&
               ShareThatDiffers(without, picture, 0.55, 0.65) > 0.05;
      },
      kFrameLogged);

  const std::string output = run.program().output();
  EXPECT_THAT(output, HasSubstr("grass prototype: depth partition 1: "));
  EXPECT_THAT(output, Not(HasSubstr("[error]")));
  // The sky stays; the ground near and far gets its tufts.
  EXPECT_LT(ShareOfSkyThatDiffers(without, with), 0.002);
  EXPECT_GT(ShareThatDiffers(without, with, 0.8, 1), 0.2);
  EXPECT_GT(ShareThatDiffers(without, with, 0.55, 0.65), 0.05);
}

// Both effects work from the scene's depth alone, where the sky lies beyond everything.
TEST(SceneTitle, TheLightingShadesTheIslandsGroundAndLeavesItsSky) {
  constexpr char kNoGrass[] = "cvar.native_grass_density = 0\n";
  // As above, one run at a time.
  Picture without;
  {
    TitleWindow flat(Renderer::kNative, kScene,
                     std::string(kNoLighting) + kNoGrass + kEachFrameLogged);
    ASSERT_TRUE(DrawsWhole(flat));
    without = Shown(flat, "lighting_off");
  }
  TitleWindow lit(Renderer::kNative, kScene, std::string(kNoGrass) + kEachFrameLogged);
  // The first frame that each effect finishes is logged.
  ASSERT_TRUE(LoggedWithinFrames(lit, "world units (strength 3); "));
  ASSERT_TRUE(LoggedWithinFrames(lit, "blur passes); radius "));
  ASSERT_TRUE(DrawsWhole(lit));
  const Picture with = Shown(lit, "lighting_on");

  const std::string output = lit.program().output();
  EXPECT_THAT(output, Not(HasSubstr("none this frame")));
  EXPECT_THAT(output, Not(HasSubstr("[error]")));
  EXPECT_LT(ShareOfSkyThatDiffers(without, with), 0.002);
  EXPECT_GT(ShareThatDiffers(without, with, 0.6, 1), 0.05);
}

}  // namespace
}  // namespace prismark

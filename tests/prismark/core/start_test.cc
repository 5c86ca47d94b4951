// The renderer's start, on a real window, with a graphics system that grants more or less.

#include <gtest/gtest.h>

#include "prismark/prismark.h"
#include "qor/ui/window.h"
#include "tests/support/gpu/refusing_graphics.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "varnok/guest/prismark_engine/profile.h"

namespace prismark {
namespace {

namespace ui = qor::ui;

// Answers the renderer's requests as a test tells it to, and notes what it was given. A request
// for the presenter is taken as the sign that the window went back; that method is const, hence
// the mutable flag.
struct Graphics final : test::RefusingGraphics {
  ui::Presenter* presenter() const override {
    window_given_back = true;
    return nullptr;
  }
  bool SetHostRendering(bool) override { return hands_over; }
  bool SetSignalGate(qor::system::GpuSignalGate given, void*) override {
    // The gate is kept even when the answer is false, so a null found later means that none was
    // left in place, not that one was refused.
    gate = given;
    return has_gate;
  }

  bool hands_over = true;
  bool has_gate = true;
  qor::system::GpuSignalGate gate = nullptr;
  mutable bool window_given_back = false;
};

// The destructor's body runs before the members go, so Shutdown still finds the window, the
// graphics and the flag in place. The window is declared after the app context it is made from,
// and so is destroyed before it.
class Start : public testing::Test {
 protected:
  ~Start() override { Shutdown(); }

  bool Run() { return Initialize(profile_, &graphics_, window_.get(), {}); }
  // Without the scene effects, which take long to set up.
  static Profile PlainProfile() {
    Profile profile = varnok::PrismarkProfile();
    profile.effects_caller = 0;
    return profile;
  }

  const test::ScopedFlag on_{"prismark", "true"};
  const std::unique_ptr<ui::WindowedAppContext> app_ = ui::WindowedAppContext::Create();
  // The shape is 4/3 times as wide as 16:9, which is the factor AspectFactor has to give: 2.370 /
  // 1.778 = 1.333.
  const std::unique_ptr<ui::Window> window_ =
      ui::Window::Create(*app_, {.width = 640, .height = 270});
  Profile profile_ = PlainProfile();
  Graphics graphics_;
  test::LogCapture log_;
};

TEST_F(Start, AnswersTheMenuWhileItRuns) {
  const test::ScopedFlag scaling("prismark_scaling", "nis");
  ASSERT_TRUE(Run());
  // Both start at the opposite of the expected answer, so a call that writes nothing fails the
  // test.
  bool nis = false, dlss = true;
  std::string gpu;
  EXPECT_TRUE(Renders());
  EXPECT_NEAR(AspectFactor(), 4.0 / 3, 1e-6);
  EXPECT_TRUE(NisSupport(&nis, &gpu) && nis && !gpu.empty());
  EXPECT_TRUE(TemporalSupport(nullptr, nullptr, nullptr, &dlss) && !dlss);
  EXPECT_NE(graphics_.gate, nullptr);

  Shutdown();
  // Once the renderer is gone the progress has to read as finished, or a caller waiting for it
  // would wait on.
  uint32_t finished = 0;
  StorageProgress(nullptr, nullptr, nullptr, &finished);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(AspectFactor(), 1);
  EXPECT_FALSE(Renders() || NisSupport(&nis, &gpu) || GpuBenchmarkResult(nullptr));
  EXPECT_EQ(graphics_.gate, nullptr);
}

TEST_F(Start, GivesTheWindowBackWhenItMayNotDraw) {
  graphics_.hands_over = false;
  EXPECT_FALSE(Run() || Renders());
  EXPECT_TRUE(graphics_.window_given_back);
  EXPECT_TRUE(
      log_.Has("cannot turn host rendering off (SDK patch missing?); the Xenos path draws"));
}

TEST_F(Start, GivesTheWindowBackWithoutADevice) {
  // The Vulkan loader takes its drivers from this variable, and /dev/null describes none.
  const test::ScopedEnv no_driver("VK_ICD_FILENAMES", "/dev/null");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(graphics_.window_given_back);
  EXPECT_TRUE(log_.Has("no host device; the Xenos path draws"));
}

TEST_F(Start, StaysOffWithAnIncompleteProfile) {
  profile_.object_layout.height_bits = 0;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(log_.Has("object layout lacks"));
}

TEST_F(Start, RunsInlineWithoutASignalGate) {
  const test::ScopedFlag swaps("prismark_present_with_swaps", "true");
  graphics_.has_gate = false;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(
      log_.Has("on the game's render thread; frames are shown when the game calls Present"));
  EXPECT_EQ(graphics_.gate, nullptr);
}

TEST_F(Start, TakesUpTheAntialiasingSetting) {
  struct Case {
    const char *setting, *views;
    uint32_t scene_callers;
    std::vector<const char*> lines;
  };
  // The last two rows both go without resolve callers: with no views setting TAA finds no view to
  // work on, with "hooks" it runs all the same.
  const Case kCases[] = {
      {"dlss_quality", "", 1, {"DLSS not available, SMAA instead", "antialiasing: SMAA"}},
      {"taa", "", 1, {"move on their own; the main 3D view and the camera's motion found"}},
      {"taa", "", 0, {"TAA: the game marks no views", "profile names no scene resolve"}},
      {"taa", "hooks", 0, {"TAA at the render resolution, with the motion of objects"}},
  };
  for (const auto& [setting, views, scene_callers, lines] : kCases) {
    const test::ScopedFlag flags[]{{"prismark_antialiasing", setting}, {"prismark_views", views}};
    // A capture of its own per case, so a line logged under an earlier setting cannot satisfy this
    // one.
    const test::LogCapture log;
    profile_.scene_resolve_caller = profile_.upscale_resolve_caller = scene_callers;
    ASSERT_TRUE(Run());
    for (const char* line : lines) EXPECT_TRUE(log.Has(line)) << line;
    Shutdown();
  }
}

}  // namespace
}  // namespace prismark

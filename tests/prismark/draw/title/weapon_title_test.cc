// The sample title's first-person weapon through the real hooks and renderer, while the renderer
// runs well behind the game.

#include <gmock/gmock.h>

#include <string>

#include "tests/support/hands/hands.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"

namespace {

using test::Renderer;
using test::TitleWindow;

constexpr char kMoved[] = "[prismark] weapon layer: a draw moved";
constexpr char kLookedAt[] = "draws looked at";

// Software drawing at this size takes far longer for a frame than the game takes to note the
// weapon's move and draw the weapon. The renderer reports what it looked at every 3 s from the
// first draw after the zoom; the first weapon draw moved is reported at once.
TEST(WeaponTitle, TheSightsMoveTheGunInTheFirstFramesHoweverSlowTheyAre) {
  TitleWindow run(Renderer::kNative, "skip_menus",
                  "cvar.window_width = 1920\ncvar.window_height = 810\n"
                  "cvar.vn_smg_sights = true\ncvar.vn_smg_sights_no_crosshair = true");
  ASSERT_TRUE(run.program().WaitFor("VN SMG sights: holding thompson (an SMG)"));
  ASSERT_TRUE(run.program().WaitFor("VN SMG sights: zoom blend 0.00"));
  const test::Hands hands(run.program());
  hands.Point(640, 360);
  test::XdotoolInput({"mousedown", "3"});
  ASSERT_TRUE(run.program().WaitFor("VN SMG sights: zoom blend", 2));
  EXPECT_TRUE(run.program().WaitFor(kMoved));
  test::XdotoolInput({"mouseup", "3"});
  const std::string output = run.program().output();
  const std::string before_moved = output.substr(0, output.find(kMoved));
  // Frames of a few seconds on a loaded machine may let one report come first.
  int reports = 0;
  for (size_t at = before_moved.find(kLookedAt); at != std::string::npos;
       at = before_moved.find(kLookedAt, at + 1)) {
    ++reports;
  }
  EXPECT_LE(reports, 1);
}

}  // namespace

/*
 * Runs the sample title and plays it with a virtual gamepad, to check the program's features
 * against a live game. Each case calls Start before it uses the title or the pad. Input goes in
 * through the pad or the program's own commands, and results come back as the title's reports, its
 * log or the program's state. As the game runs on beside the test, most checks wait for a
 * condition instead of reading a value once.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qor/base/text.h"
#include "sample/island/island.h"
#include "tests/support/own_process.h"
#include "tests/support/scoped_state.h"
#include "tests/support/title/title_run.h"
#include "tests/support/virtual_pad.h"
#include "tests/support/wait.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/guest/tick_blend.h"
#include "varnok/input/look/fov.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/input/seat/vehicle_mouse.h"
#include "varnok/online/comms/state/chat_state.h"

namespace sample {
namespace {

using test::WaitUntil;

class Play : public testing::Test {
 protected:
  // The options are lines of text, such as "skip_menus" and "seat driver". Cases that need a flag
  // set it before this call, so that it holds from the title's start.
  void Start(std::string_view options) {
    title_.emplace(options, qor::RuntimeConfig{.input_factory = [] {
                     return std::make_unique<qor::input::InputSystem>();
                   }});
    pad_.emplace();
  }

  // SDL takes up a change of the pad when its events are pumped, so waits that depend on the pad
  // go through here and not through a bare WaitUntil.
  template <typename Condition>
  bool PlayUntil(Condition condition) {
    return WaitUntil([&] {
      SDL_PumpEvents();
      return condition();
    });
  }

  // Holds the button until the title has made the report, and then waits until it has seen it go.
  bool PressUntil(SDL_GamepadButton button, std::string_view report) {
    pad_->Press(button);
    // The button is still held when this returns false; callers end the case then.
    if (!PlayUntil([&] { return !title_->Reports(report).empty(); })) return false;
    pad_->ReleaseButtons();
    SDL_PumpEvents();
    // Counted from after the release: at 100 presented frames the wait ends with frame 105.
    const uint64_t frame = varnok::PresentedFrames() + 4;
    return PlayUntil([&] { return varnok::PresentedFrames() > frame; });
  }

  Vec3 Position() {
    Vec3 at;
    std::sscanf(title_->Ask("player at ").c_str(), "%f %f %f", &at.x, &at.y, &at.z);
    return at;
  }

  // Declared before the pad, so that the pad is destroyed first.
  std::optional<test::TitleRun> title_;
  std::optional<test::VirtualPad> pad_;
};

TEST_F(Play, ThePadLeadsThroughTheMenusAndWalksTheSoldierAhead) {
  Start("");
  ASSERT_TRUE(PressUntil(SDL_GAMEPAD_BUTTON_START, "screen sign-in"));
  ASSERT_TRUE(PressUntil(SDL_GAMEPAD_BUTTON_SOUTH, "screen main"));
  // PressUntil has let the title see the last release, so this counts as a new press of the same
  // button and not as the old one still held.
  ASSERT_TRUE(PressUntil(SDL_GAMEPAD_BUTTON_SOUTH, "screen match"));
  const Vec3 start = Position();
  pad_->Push(SDL_GAMEPAD_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN);
  ASSERT_TRUE(PlayUntil([&] { return Length(Position() - start) > 3; }));
  const Vec3 walked = Position() - start;
  // Heading 0 looks along -z: a walk of 3 in x and -3 in z gives Atan2(3, 3), about 0.785.
  EXPECT_NEAR(Atan2(walked.x, -walked.z), kSpawnSite.heading, 0.01);
}

TEST_F(Play, CommandsChangeThePlayersRecord) {
  Start("skip_menus");
  const auto is = [](int team, int squad) {
    return WaitUntil(
        [=] { return varnok::comms::Team() == team && varnok::comms::Squad() == squad; });
  };
  EXPECT_TRUE(is(1, 0));
  varnok::GameCommand("triggerLookingForSquad");
  EXPECT_TRUE(is(1, 1));
  varnok::GameCommand("selectTeam", "2");
  // A change of team also puts the squad back to 0.
  EXPECT_TRUE(is(2, 0));
  EXPECT_TRUE(title_->WaitFor("screen deploy"));
}

TEST_F(Play, ASoldierDeployedAtAFreeFlagTakesIt) {
  Start("skip_menus");
  varnok::SuicideNow();
  varnok::FlashCall("_root.contentMC.loader1.toggleSpawnMode");
  varnok::FlashCall("method:_root.contentMC.loader1|onSpawnUp");
  varnok::GameCommand("doSpawn");
  ASSERT_TRUE(title_->WaitFor("unlocked Colours Up"));
  EXPECT_EQ(varnok::TakeScoreEvents()["CQ_StringForFlagCapture"].count, 1);
}

TEST_F(Play, ADrivenVehiclesViewIsSmoothedUntilTheSoldierGetsOut) {
  varnok::SetFrameRate(120);
  Start("skip_menus\nseat driver\nreport_view");
  pad_->Push(SDL_GAMEPAD_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN);
  // The smoothed view trails the game's own. If the game's eye is 5.00 along the vehicle's heading
  // and the drawn one 4.97, the product is 0.03 and passes; a difference to the side adds nothing.
  // A report without all six numbers only prolongs the wait.
  ASSERT_TRUE(PlayUntil([&] {
    Vec3 drawn, own;
    const auto views = title_->Reports("view ");
    return !views.empty() &&
           std::sscanf(views.back().c_str(), "%f %f %f game's %f %f %f", &drawn.x, &drawn.y,
                       &drawn.z, &own.x, &own.y, &own.z) == 6 &&
           Dot(own - drawn, Pose({}, kVehicleSite.heading).forward()) > 0.02f;
  }));
  pad_->Push(SDL_GAMEPAD_AXIS_LEFTY, 0);
  EXPECT_TRUE(varnok::TickBlendVehicleView());
  ASSERT_TRUE(PressUntil(SDL_GAMEPAD_BUTTON_NORTH, "seat gunner"));
  ASSERT_TRUE(PressUntil(SDL_GAMEPAD_BUTTON_EAST, "seat on foot"));
  // Moving to the gunner's seat is still being in the vehicle, so the end of the smoothing is
  // awaited only once the soldier is on foot.
  EXPECT_TRUE(WaitUntil([] { return !varnok::TickBlendVehicleView(); }));
}

TEST_F(Play, ThePlaneTakesOff) {
  Start("skip_menus\nseat pilot");
  pad_->Push(SDL_GAMEPAD_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN);
  pad_->Push(SDL_GAMEPAD_AXIS_RIGHTY, SDL_JOYSTICK_AXIS_MIN);
  // Above the highest ground, the height cannot come from driving up a hill.
  EXPECT_TRUE(PlayUntil([&] { return Position().y > kHighestGround; }));
  EXPECT_THAT(title_->Reports("screen deploy"), testing::IsEmpty());
}

TEST_F(Play, TheWeaponViewHoldsAThompsonWhoseBlurTheSightsSwitchOff) {
  test::ScopedFlag sights("vn_smg_sights", "true");
  Start("skip_menus");
  EXPECT_TRUE(WaitUntil([] { return varnok::FirstPersonView() == 1; }));
  const auto logged = [&](std::string_view line) {
    return WaitUntil([&] { return title_->log().Has(line); });
  };
  EXPECT_TRUE(logged("VN SMG sights: holding thompson (an SMG)"));
  EXPECT_TRUE(logged("zoom level 0's foreground blur (filter 2) off"));
  EXPECT_TRUE(logged("zoom level 1's foreground blur (filter 3) off"));
  EXPECT_TRUE(logged("VN SMG sights: zoom blend 0.00"));
  pad_->Push(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_JOYSTICK_AXIS_MAX);
  // One line, with the blend at 0.00, is in the log already, so only a count above 1 shows that
  // another was written.
  EXPECT_TRUE(PlayUntil([&] { return title_->log().Count("VN SMG sights: zoom blend") > 1; }));
}

TEST_F(Play, ASeatHasNoFirstPersonWeapon) {
  Start("skip_menus\nseat gunner");
  // The seat is awaited first, so that a 0 read before the soldier sits there does not pass for
  // the seat's.
  ASSERT_TRUE(title_->WaitFor("seat gunner"));
  EXPECT_TRUE(WaitUntil([] { return varnok::FirstPersonView() == 0; }));
}

// The turning parts' notes are the process's own and are kept for the seat's count of changes,
// which each run of the title begins again: an earlier case's gunner seat would pass for this
// one's. So the case runs in a process of its own.
TEST_F(Play, TheGunnersMouseTurnsTheGunsTurningParts) {
  test::RunInOwnProcess([&] {
    test::ScopedFlag debug("vn_debug_vehicle_mouse", "true");
    Start("skip_menus\nseat gunner");
    EXPECT_TRUE(WaitUntil([] { return varnok::VehicleMouseAxes() == 3; }));
    // Both texts must be in one line, so that the limits found belong to the part that the concept
    // drives.
    const auto logged = [&](std::string_view driven_by, std::string_view limits) {
      return WaitUntil([&] {
        return std::ranges::any_of(title_->log().lines(), [&](const std::string& line) {
          return qor::Contains(line, "VN vehicle mouse: seat #") &&
                 qor::Contains(line, driven_by) && qor::Contains(line, limits);
        });
      });
    };
    EXPECT_TRUE(logged("on concept 6", "free, limits 0 to 0 degrees, squared input"));
    EXPECT_TRUE(logged("on concept 5", " limits -25 to 60 degrees, linear input"));
    // Both were made in this process and are closed in it, the pad first as in the fixture's own
    // destruction.
    pad_.reset();
    title_.reset();
  });
}

TEST_F(Play, TheHudsMinimapShowsTheFlagsOfTheCapturePoints) {
  Start("skip_menus");
  // Waiting for the full number keeps the loop below from passing on a list that is empty or
  // partly filled.
  ASSERT_TRUE(WaitUntil([] { return varnok::MapIcons().size() == std::size(kCapturePointSites); }));
  for (const varnok::MapIcon& icon : varnok::MapIcons()) {
    SCOPED_TRACE(icon.x);
    EXPECT_TRUE(icon.is_flag_picture);
    EXPECT_TRUE(std::ranges::any_of(kCapturePointSites, [&](const Site& site) {
      return std::abs(site.x - icon.x) < 0.01f && std::abs(site.z - icon.z) < 0.01f;
    }));
  }
  // The HUD shows the enemy's flag at the west shore, and a neutral one at the airstrip.
  const auto hud_team = [](std::string_view name) {
    for (const varnok::CapturePoint& point : varnok::CapturePoints()) {
      if (point.name == name) return point.hud_team;
    }
    // No point has that name. The value differs from -1, which a base gives, and from 0 for a
    // neutral flag.
    return -2;
  };
  EXPECT_TRUE(WaitUntil([&] { return hud_team("West shore") == 2 && hud_team("Airstrip") == 0; }));
  EXPECT_EQ(hud_team("Camp"), -1) << "a base has no letter";
}

TEST_F(Play, TheDeployMapHandsItsFlagsToThePointer) {
  test::ScopedFlag debug("vn_debug_spawn_mouse", "true");
  Start("skip_menus");
  ASSERT_TRUE(title_->WaitFor("screen match"));
  varnok::SuicideNow();
  const auto logged = [&](std::string_view place) {
    return WaitUntil([&] {
      return std::ranges::any_of(title_->log().lines(), [&](const std::string& line) {
        return qor::Contains(line, "VN spawn mouse: map ") && qor::Contains(line, place);
      });
    });
  };
  // The log is searched with one decimal: a site at x 12.34 and z -7 is looked for as "world x
  // 12.3 z -7.0".
  for (const Site& site : kCapturePointSites) {
    EXPECT_TRUE(logged(fmt::format("world x {:.1f} z {:.1f}", site.x, site.z)));
  }
}

TEST_F(Play, ASeatsOwnProjectionIsWidened) {
  test::ScopedFlag foot("vn_fov", "100");
  test::ScopedFlag vehicle("vn_fov_vehicle", "100");
  Start("skip_menus\nseat driver\nreport_view");
  ASSERT_TRUE(title_->WaitFor("seat driver"));
  // 55 degrees upright widen to about 67.67 for 100 across.
  EXPECT_TRUE(PlayUntil([&] {
    // For a 16:9 picture, the tangent of 50 degrees is 1.1918, 9/16 of it is 0.6704, and twice the
    // arctangent of that is 67.67. The starred fields are read and dropped, so sscanf counts just
    // the one number.
    const auto views = title_->Reports("view ");
    float degrees = 0;
    return !views.empty() &&
           std::sscanf(views.back().c_str(), "%*f %*f %*f game's %*f %*f %*f degrees %f",
                       &degrees) == 1 &&
           std::abs(degrees - 67.67f) < 0.05f;
  }));
}

TEST_F(Play, AShotFollowsTheWeaponsAim) {
  Start("skip_menus");
  ASSERT_TRUE(title_->WaitFor("screen match"));
  const Vec3 from = Position();
  // The stick pulled back lowers the aim, which brings the shot down on the ground. It turns
  // nothing sideways, so the shot must still lie along the spawn heading.
  pad_->Push(SDL_GAMEPAD_AXIS_RIGHTY, SDL_JOYSTICK_AXIS_MAX);
  pad_->Push(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MAX);
  ASSERT_TRUE(PlayUntil([&] { return !title_->Reports("shot lands at ").empty(); }));
  Vec3 landing;
  ASSERT_EQ(std::sscanf(title_->Reports("shot lands at ").back().c_str(), "%f %f %f", &landing.x,
                        &landing.y, &landing.z),
            3);
  EXPECT_NEAR(landing.y, TerrainHeight(landing.x, landing.z), 0.5f);
  const Vec3 along = landing - from;
  EXPECT_NEAR(Atan2(along.x, -along.z), kSpawnSite.heading, 0.05f);
}

}  // namespace
}  // namespace sample

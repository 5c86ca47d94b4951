// The pad as the player set it up, against values worked out by hand.
#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "qor/input/gamepad_state.h"
#include "qor/input/input_system.h"
#include "qor/kernel/entry_points.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "tests/support/virtual_pad.h"
#include "varnok/input/flags/remap.h"
#include "varnok/input/pad/button_pulses.h"
#include "varnok/input/pad/controller_settings.h"
#include "varnok/input/pad/rumble.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using namespace qor::input;
using qor::kernel::Gamepad;
using test::ScopedFlag;

Gamepad Pad(uint16_t buttons, uint8_t lt, uint8_t rt, int16_t lx = 0, int16_t ly = 0,
            int16_t rx = 0, int16_t ry = 0) {
  Gamepad pad{};
  pad.buttons = buttons;
  pad.left_trigger = lt;
  pad.right_trigger = rt;
  pad.left_x = lx;
  pad.left_y = ly;
  pad.right_x = rx;
  pad.right_y = ry;
  return pad;
}

Gamepad Edited(Gamepad pad, bool idle = false, bool seated = false) {
  ApplyControllerSettings(pad, idle, seated);
  return pad;
}

MATCHER_P(IsPad, expected, "") {
  return arg.buttons == expected.buttons && arg.left_trigger == expected.left_trigger &&
         arg.right_trigger == expected.right_trigger && arg.left_x == expected.left_x &&
         arg.left_y == expected.left_y && arg.right_x == expected.right_x &&
         arg.right_y == expected.right_y;
}

// The remap table and the aim live as long as the process. Each case begins as in a new one: on a
// clock later than any that an earlier case left in them, so that the table is read anew, and
// with the aim lowered, as an idle pad read lowers it.
class ControllerSettings : public testing::Test {
 protected:
  ControllerSettings() {
    static int cases = 0;
    clock.Advance(std::chrono::hours(++cases));
    Edited(Pad(0, 0, 0), /*idle=*/true);
  }

  test::ManualClock clock;
};

TEST_F(ControllerSettings, AtTheDefaultsDropOnlyTheUnusedBitsAndTheLightTriggerAndTheLeftMinimum) {
  EXPECT_THAT(Edited(Pad(kButtonA | 0x0400 | 0x0800, 30, 31, -32768, 100, -32768, 32767)),
              IsPad(Pad(kButtonA, 0, 31, -32767, 100, -32768, 32767)));
  EXPECT_THAT(Edited(Pad(kButtonA | 0x0400, 5, 5), /*idle=*/true),
              IsPad(Pad(kButtonA | 0x0400, 5, 5)));
}

TEST_F(ControllerSettings, RemapsButtonsAndTriggers) {
  const ScopedFlag a("vn_remap_a", "b");
  const ScopedFlag b("vn_remap_b", "a");
  const ScopedFlag x("vn_remap_x", "none");
  const ScopedFlag y("vn_remap_y", "lt");
  EXPECT_EQ(Edited(Pad(kButtonA, 0, 0)).buttons, kButtonB);
  EXPECT_EQ(Edited(Pad(kButtonB, 0, 0)).buttons, kButtonA);
  EXPECT_EQ(Edited(Pad(kButtonX, 0, 0)).buttons, 0);
  // What presses the aim in place of the trigger presses it fully; the trigger keeps its value.
  EXPECT_THAT(Edited(Pad(kButtonY, 0, 0)), IsPad(Pad(0, 255, 0)));
  EXPECT_THAT(Edited(Pad(0, 100, 0)), IsPad(Pad(0, 100, 0)));
  EXPECT_THAT(ButtonsPressing("b"), testing::ElementsAre("a"));
  EXPECT_THAT(ButtonsPressing("lt"), testing::ElementsAre("lt", "y"));
}

TEST_F(ControllerSettings, TakesARemapWithinHalfASecond) {
  EXPECT_EQ(Edited(Pad(0, 200, 0)).buttons, 0);
  const ScopedFlag lt("vn_remap_lt", "a");
  clock.Advance(400ms);
  EXPECT_EQ(Edited(Pad(0, 200, 0)).left_trigger, 200);
  clock.Advance(100ms);
  EXPECT_THAT(Edited(Pad(0, 200, 0)), IsPad(Pad(kButtonA, 0, 0)));
}

TEST_F(ControllerSettings, ShapesTheSticks) {
  struct Case {
    const char* modern;
    const char* dead_zone;
    Gamepad in;
    Gamepad out;
  };
  const Case cases[] = {
      // A full diagonal ends on the unit circle, whatever the dead zone.
      {"true", "0", Pad(0, 0, 0, 32767, 32767), Pad(0, 0, 0, 23170, 23170)},
      {"true", "30", Pad(0, 0, 0, 32767, 32767), Pad(0, 0, 0, 23170, 23170)},
      // Just past 0.15 the right stick jumps to 0.15 of full; at or below it gives nothing.
      {"true", "10", Pad(0, 0, 0, 0, 0, 8193, 0), Pad(0, 0, 0, 0, 0, 4916, 0)},
      {"true", "10", Pad(0, 0, 0, 0, 0, 8191, 0), Pad(0, 0, 0, 0, 0, 0, 0)},
      {"true", "0", Pad(0, 0, 0, 0, 0, 3475, 3475), Pad(0, 0, 0, 0, 0, 0, 0)},
      // 55 counts as 40, and a negative zone as none.
      {"false", "55", Pad(0, 0, 0, 13106, 0, 16384, 0), Pad(0, 0, 0, 0, 0, 5462, 0)},
      {"false", "-5", Pad(0, 0, 0, 13106, 0, 16384, 0), Pad(0, 0, 0, 13106, 0, 16384, 0)},
  };
  for (const Case& each : cases) {
    const ScopedFlag modern("vn_camera_modern", each.modern);
    const ScopedFlag dead_zone("vn_deadzone", each.dead_zone);
    EXPECT_THAT(Edited(each.in), IsPad(each.out)) << each.modern << " " << each.dead_zone;
  }
  const ScopedFlag invert("vn_invert_rs_y", "true");
  EXPECT_EQ(Edited(Pad(0, 0, 0, 0, 0, 0, 1000)).right_y, -1000);
}

TEST_F(ControllerSettings, TogglesTheAimByEachPressAndLowersItWhenIdle) {
  const ScopedFlag toggle("vn_toggle_aim", "true");
  const test::LogCapture log;
  EXPECT_EQ(Edited(Pad(0, 200, 0)).left_trigger, 255);
  EXPECT_EQ(Edited(Pad(0, 0, 0)).left_trigger, 255) << "released, the aim stays up";
  EXPECT_EQ(Edited(Pad(0, 200, 0)).left_trigger, 0);
  EXPECT_EQ(Edited(Pad(0, 0, 0)).left_trigger, 0);
  EXPECT_EQ(Edited(Pad(0, 200, 0)).left_trigger, 255);
  Edited(Pad(0, 0, 0), /*idle=*/true);
  EXPECT_EQ(Edited(Pad(0, 0, 0)).left_trigger, 0) << "the chat lowered it";
  EXPECT_EQ(log.Count("VN aim: toggled up by the controller"), 2);
  EXPECT_EQ(log.Count("VN aim: toggled down by the controller"), 1);
  // In a seat the aim is held.
  EXPECT_EQ(Edited(Pad(0, 200, 0), false, /*seated=*/true).left_trigger, 200);
  EXPECT_EQ(Edited(Pad(0, 0, 0), false, /*seated=*/true).left_trigger, 0);
}

TEST(ButtonPulses, LastTheirTimeAndALaterShorterPulseShortensThem) {
  test::ManualClock clock;
  PulseButton(kButtonRightShoulder | kButtonA, 120);
  clock.Advance(119ms);
  EXPECT_EQ(PulsedButtons(), kButtonRightShoulder | kButtonA);
  PulseButton(kButtonA, 10);
  clock.Advance(10ms);
  EXPECT_EQ(PulsedButtons(), 0);
}

// The replacement edits the game's record and hands it on, through the dynamic linker, to the
// runtime's own export, which spins the motors of a pad that SDL takes for a real one.
TEST(Rumble, ReachesTheRuntimeAtThePlayersStrength) {
  test::TestRuntime runtime({.input_factory = [] { return std::make_unique<InputSystem>(); }});
  test::VirtualPad pad;
  // The first read opens the pad.
  ASSERT_EQ(runtime.Call(__imp__XamInputGetState, 0, 0, 0), 0u);
  const auto record = runtime.New(qor::kernel::Vibration{});
  struct Rumbled {
    std::pair<int, int> edited, received;
  };
  const auto rumble = [&](uint16_t left, uint16_t right) {
    Store(record, qor::kernel::Vibration{left, right});
    pad.rumble = {-1, -1};
    EXPECT_EQ(runtime.Call(__imp__XamInputSetState, 0, 0, record.address()), 0u);
    SDL_PumpEvents();
    const qor::kernel::Vibration edited = *Load(record);
    return Rumbled{{edited.left_motor, edited.right_motor}, pad.rumble};
  };
  const struct {
    const char* on;
    const char* strength;
    uint16_t left, right;
    std::pair<int, int> expected;
  } kCases[] = {
      {"true", "200", 40000, 20000, {65535, 40000}},
      {"true", "100", 40000, 20000, {40000, 20000}},
      {"true", "5", 40000, 3, {4000, 0}},
      {"false", "200", 40000, 20000, {0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.on << " " << c.strength);
    const ScopedFlag on("vn_vibration", c.on);
    const ScopedFlag strength("vn_vibration_strength", c.strength);
    const Rumbled result = rumble(c.left, c.right);
    EXPECT_EQ(result.edited, c.expected);
    EXPECT_EQ(result.received, c.expected);
  }
  // No record: nothing is edited, and the runtime refuses the call itself.
  pad.rumble = {-1, -1};
  EXPECT_EQ(runtime.Call<qor::kernel::Result>(__imp__XamInputSetState, 0, 0, 0),
            qor::kernel::Result::kInvalidParameter);
  EXPECT_EQ(pad.rumble, std::pair(-1, -1));
}

}  // namespace
}  // namespace varnok

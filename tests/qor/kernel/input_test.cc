/*
 * Plugs a virtual SDL gamepad into the host and follows its data through the guest's input calls:
 * buttons and axes to the guest, rumble back to the pad, and then the state after unplugging.
 */
#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "qor/kernel/entry_points.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/virtual_pad.h"

namespace qor::kernel {
namespace {

TEST(InputExportsTest, TheGuestReadsAndRumblesAHostPad) {
  test::TestRuntime guest({.input_factory = [] { return std::make_unique<input::InputSystem>(); }});
  std::optional<test::VirtualPad> pad(std::in_place);
  // The first read opens the pad, which SDL only updates from then on.
  ASSERT_EQ(guest.Call<Result>(__imp__XamInputGetState, 0, 0, 0), Result::kSuccess);
  pad->Press(SDL_GAMEPAD_BUTTON_SOUTH);
  pad->Push(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MAX);
  pad->Push(SDL_GAMEPAD_AXIS_RIGHTX, 0x1234);
  SDL_PumpEvents();

  const auto state = guest.New<std::array<uint8_t, sizeof(InputState)>>();
  EXPECT_EQ(guest.Call<Result>(__imp__XamInputGetState, 0, 0, state), Result::kSuccess);
  // The bytes are compared raw to pin down the big-endian layout: the button gives 0x10, the full
  // trigger 255, and the stick value 0x1234 arrives as 0x12, 0x34.
  EXPECT_THAT(Load(state).value(),
              testing::ElementsAre(0, 0, 0, 1, 0x10, 0, 0, 255, 0, 0, 0, 0, 0x12, 0x34, 0, 0));
  const auto vibration = guest.New(Vibration{0x0102, 0x0304});
  EXPECT_EQ(guest.Call<Result>(__imp__XamInputSetState, 0, 0, vibration), Result::kSuccess);
  SDL_PumpEvents();
  EXPECT_THAT(pad->rumble, testing::Pair(0x0102, 0x0304));

  pad.reset();
  SDL_PumpEvents();
  for (const uint32_t user : {0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(guest.Call<Result>(__imp__XamInputGetState, user, 0, state),
              Result::kDeviceNotConnected);
  }
  // A failed read clears the caller's state, so no button stays pressed after the pad has gone.
  EXPECT_THAT(Load(state).value(), testing::Each(0));
}

}  // namespace
}  // namespace qor::kernel

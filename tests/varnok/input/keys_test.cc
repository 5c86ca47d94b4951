// The keyboard's part of the pad, as the runtime reads it, in a vehicle seat.
#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "qor/input/gamepad_state.h"
#include "qor/input/input_system.h"
#include "qor/ui/window.h"
#include "varnok/input/pad/controller_settings.h"

namespace varnok {
namespace {

class SeatedKeysTest : public testing::Test {
 protected:
  SeatedKeysTest() {
    input_.AttachWindow(window_.get());
    context_->RunOnce({});
  }

  void SetKey(SDL_Keycode key, bool down) {
    SDL_Event event{
        .key = {.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP, .key = key, .down = down}};
    event.window.windowID = SDL_GetWindowID(window_->sdl_window());
    SDL_PushEvent(&event);
  }

  // The pad as the runtime reads it, and then as the edit leaves it in a seat.
  qor::kernel::Gamepad ReadSeated() {
    input_.IsConnected(0);
    context_->RunOnce({});
    const qor::input::GamepadState state = input_.GetState(0).value().gamepad;
    qor::kernel::Gamepad pad{};
    pad.buttons = state.buttons;
    pad.left_trigger = state.left_trigger;
    pad.right_trigger = state.right_trigger;
    pad.left_x = state.thumb_lx;
    pad.left_y = state.thumb_ly;
    ApplyControllerSettings(pad, /*idle=*/false, /*seated=*/true);
    return pad;
  }

  std::unique_ptr<qor::ui::WindowedAppContext> context_ = qor::ui::WindowedAppContext::Create();
  std::unique_ptr<qor::ui::Window> window_ = qor::ui::Window::Create(*context_, {});
  qor::input::InputSystem input_;
};

TEST_F(SeatedKeysTest, TheKeysOfTheStickPressTheTriggerAndTheBumper) {
  SetKey(SDLK_W, true);
  qor::kernel::Gamepad pad = ReadSeated();
  EXPECT_EQ(pad.left_trigger, 255) << "forward is the throttle";
  EXPECT_EQ(pad.left_y, 0) << "and does not move the stick";
  SetKey(SDLK_W, false);
  SetKey(SDLK_S, true);
  pad = ReadSeated();
  EXPECT_EQ(pad.buttons & 0x0100, 0x0100) << "back is the left bumper";
  EXPECT_EQ(pad.left_y, 0);
  EXPECT_EQ(pad.left_trigger, 0);
}

}  // namespace
}  // namespace varnok

/*
 * Feeds synthetic keyboard and mouse events and virtual gamepads through SDL and checks the merged
 * pad state that comes out. Events are queued for a real window, a turn of the application's loop
 * delivers them, and the state is read afterwards. Flags, mouse look and the last key shares are
 * global, so tests put back what they change.
 */
#include "qor/input/input_system.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "qor/input/mnk.h"
#include "qor/ui/window.h"
#include "tests/support/scoped_state.h"
#include "tests/support/virtual_pad.h"

namespace qor::input {
namespace {

using test::VirtualPad;

class InputSystemTest : public testing::Test {
 protected:
  InputSystemTest() {
    // Lets joystick events through while the window is not in focus, which a test run cannot count
    // on.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    input_.AttachWindow(window_.get());
    context_->RunOnce({});
  }
  ~InputSystemTest() override { mnk::SetMouseLookActive(true); }

  void Send(SDL_Event event) {
    // Key, button and window events keep windowID at the same place in the union, so one
    // assignment serves them all. It routes the event to this window.
    event.window.windowID = SDL_GetWindowID(window_->sdl_window());
    SDL_PushEvent(&event);
  }
  void SetKey(SDL_Keycode key, bool down) {
    Send({.key = {.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP, .key = key, .down = down}});
  }
  void PressButton(uint8_t button) {
    Send({.button = {.type = SDL_EVENT_MOUSE_BUTTON_DOWN, .button = button, .down = true}});
  }
  GamepadState Read(uint32_t user = 0) {
    input_.IsConnected(user);  // Opens a new pad, so that the loop's turn updates it.
    context_->RunOnce({});
    return input_.GetState(user).value().gamepad;
  }

  // The order matters on destruction: the input system goes before the window it is attached to,
  // and the window before its context.
  std::unique_ptr<ui::WindowedAppContext> context_ = ui::WindowedAppContext::Create();
  std::unique_ptr<ui::Window> window_ = ui::Window::Create(*context_, {});
  InputSystem input_;
};

TEST_F(InputSystemTest, DefaultKeysPressTheirControls) {
  // Keys push a stick equally far both ways, so the negative end is -32767 and not -32768. The
  // last key has no binding and must change nothing.
  const std::pair<SDL_Keycode, GamepadState> cases[] = {
      {SDLK_SPACE, {.buttons = 0x1000}},
      {SDLK_E, {.buttons = 0x2000}},
      {SDLK_R, {.buttons = 0x4000}},
      {SDLK_F, {.buttons = 0x8000}},
      {SDLK_G, {.buttons = 0x0100}},
      {SDLK_Q, {.buttons = 0x0200}},
      {SDLK_LSHIFT, {.buttons = 0x0040}},
      {SDLK_RCTRL, {.buttons = 0x0080}},
      {SDLK_TAB, {.buttons = 0x0020}},
      {SDLK_P, {.buttons = 0x0010}},
      {SDLK_C, {.buttons = 0x0001}},
      {SDLK_2, {.buttons = 0x0002}},
      {SDLK_1, {.buttons = 0x0004}},
      {SDLK_3, {.buttons = 0x0008}},
      {SDLK_W, {.thumb_ly = 32767}},
      {SDLK_S, {.thumb_ly = -32767}},
      {SDLK_A, {.thumb_lx = -32767}},
      {SDLK_D, {.thumb_lx = 32767}},
      {SDLK_UP, {.thumb_ry = 32767}},
      {SDLK_DOWN, {.thumb_ry = -32767}},
      {SDLK_LEFT, {.thumb_rx = -32767}},
      {SDLK_RIGHT, {.thumb_rx = 32767}},
      {SDLK_T, {}},
  };
  for (const auto& [key, expected] : cases) {
    // A tap between two reads counts for one of them.
    SetKey(key, true);
    SetKey(key, false);
    EXPECT_EQ(Read(), expected) << SDL_GetKeyName(key);
    EXPECT_EQ(Read(), GamepadState{});
  }
}

TEST_F(InputSystemTest, FlagsApplyAtOnce) {
  // Opposite directions add up: 32767 - 32767 = 0.
  SetKey(SDLK_W, true);
  SetKey(SDLK_S, true);
  EXPECT_EQ(Read(), GamepadState{});
  const uint32_t packet = input_.GetState(0)->packet_number;

  const test::ScopedFlag unbound("keybind_lstick_down", "");
  // A comma separates alternatives and a plus joins keys that must be held together. W and S are
  // still down, so Y is pressed without F.
  const test::ScopedFlag combination("keybind_y", "F,W+S");
  EXPECT_EQ(Read(), (GamepadState{.buttons = kButtonY, .thumb_ly = 32767}));
  // Both flags took effect in one read, so the number rises by one, and reading again without a
  // change does not raise it.
  EXPECT_EQ(input_.GetState(0)->packet_number, packet + 1);

  // With no pad attached, user 0 is gone as soon as the keyboard is off. Releasing the mouse takes
  // another turn of the loop.
  const test::ScopedFlag off("mnk_mode", "false");
  EXPECT_FALSE(input_.GetState(0));
  EXPECT_EQ(mnk::LastKeyLeftStick(true), 0);
  context_->RunOnce({});
  EXPECT_FALSE(window_->IsMouseCaptured());
}

TEST_F(InputSystemTest, ClicksOfAFreePointerAndHandledKeysStayAway) {
  struct Swallower : ui::WindowInputListener {
    void OnKeyDown(ui::KeyEvent& event) override { event.handled = true; }
    void OnKeyUp(ui::KeyEvent& event) override { event.handled = true; }
  } swallower;
  SetKey(SDLK_E, true);
  EXPECT_EQ(Read().buttons, kButtonB);
  window_->AddInputListener(&swallower, 1);
  mnk::SetMouseLookActive(false);
  // B has to come up although the listener marks the release as handled, or it would stay pressed;
  // the handled press of R must not count.
  SetKey(SDLK_E, false);
  SetKey(SDLK_R, true);
  PressButton(SDL_BUTTON_LEFT);
  EXPECT_EQ(Read(), GamepadState{});
  // The listener is a local that dies before the window does.
  window_->RemoveInputListener(&swallower);
}

TEST_F(InputSystemTest, MergesKeysIntoThePadAndTellsTheirShare) {
  VirtualPad pad;
  pad.Press(SDL_GAMEPAD_BUTTON_WEST);
  pad.Push(SDL_GAMEPAD_AXIS_LEFTY, 10000);
  pad.Push(SDL_GAMEPAD_AXIS_RIGHTY, -32768);
  pad.Push(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
  SetKey(SDLK_W, true);
  SetKey(SDLK_SPACE, true);
  PressButton(SDL_BUTTON_RIGHT);
  // SDL counts down as positive, so the pad's 10000 becomes -10000, and W adds 32767 to give
  // 22767. The right stick's -32768 turns into 32767, the largest value that fits. The right mouse
  // button pulls the left trigger and the pad the right one.
  EXPECT_EQ(Read(), (GamepadState{kButtonA | kButtonX, 255, 255, 0, 22767, 0, 32767}));
  // These calls report the share of keys and mouse alone: no X, the stick before the pad's part is
  // added, and nothing for the right trigger.
  EXPECT_EQ(mnk::LastKeyButtons(), kButtonA);
  EXPECT_EQ(mnk::LastKeyLeftStick(true), 32767);
  EXPECT_EQ(mnk::LastKeyTrigger(false), 255);
  EXPECT_EQ(mnk::LastKeyTrigger(true), 0);
}

TEST_F(InputSystemTest, PadsKeepTheirSlotsAsOthersComeAndGo) {
  auto first = std::make_unique<VirtualPad>();
  VirtualPad second;
  second.Press(SDL_GAMEPAD_BUTTON_START);
  EXPECT_EQ(Read(1).buttons, kButtonStart);
  EXPECT_FALSE(input_.GetState(2));
  EXPECT_FALSE(input_.GetState(0xFF));
  EXPECT_FALSE(input_.SetVibration(2, 1, 1));

  // Slot 0 becomes free and the third pad takes it, as the rumble shows, while the second pad
  // stays in slot 1.
  first.reset();
  VirtualPad third;
  EXPECT_TRUE(input_.SetVibration(0, 65535, 40000));
  EXPECT_EQ(third.rumble, std::pair(65535, 40000));
  EXPECT_EQ(Read(1).buttons, kButtonStart);
}

}  // namespace
}  // namespace qor::input

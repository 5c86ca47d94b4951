// The mouse through the frame path and the camera and aim hooks to the game's camera, with guest
// objects laid out as the game's and routines that turn them as the game's do.
#include <SDL3/SDL_events.h>
#include <gmock/gmock.h>

#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "qor/cvar/registry.h"
#include "qor/input/gamepad_state.h"
#include "qor/ui/window.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "tests/support/title/fake_menu.h"
#include "varnok/guest/tick_blend.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/look/aim_assist.h"
#include "varnok/input/look/camera_hooks.h"
#include "varnok/input/look/look_state.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/input/pad/button_pulses.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using test::ScopedFlag;
namespace camera = game::look_camera;
namespace settings = game::look_settings;

constexpr double kTurn100 = 0.11519173063162574;
constexpr double kTick = 1.0 / 30;

// What the game's routines do, for the hooks to wrap.
struct Game {
  uint32_t camera = 0;
  uint32_t settings = 0;
  uint32_t mover = 0;
  // The stick's turn per camera update.
  float stick_yaw = 0;
  float assist_yaw = 0;
  uint8_t* base = nullptr;
};
Game g_game;

GuestRef At(uint32_t address) { return GuestRef(g_game.base, address); }

void GameTurnsCamera(PPCContext&, uint8_t*) {
  const GuestRef object = At(g_game.camera);
  object.Set(camera::kYaw, object.Get(camera::kYaw) + g_game.stick_yaw);
}

// The movement: the camera update, then the mover keeps the camera's angles.
void GameMoves(PPCContext& ctx, uint8_t* base) {
  PPCContext call = ctx;
  call.r3.u64 = g_game.camera;
  call.r4.u64 = g_game.settings;
  call.r5.u64 = 1;
  call.lr = game::caller::kCameraUpdate;
  TurnCamera(call, base, GameTurnsCamera);
  At(g_game.mover).Set(game::mover::kYaw, At(g_game.camera).Get(camera::kYaw));
  At(g_game.mover).Set(game::mover::kPitch, At(g_game.camera).Get(camera::kPitch));
}

void GameReadsYaw(PPCContext& ctx, uint8_t*) {
  ctx.f1.f64 = At(g_game.mover).Get(game::mover::kYaw);
}
void GameReadsPitch(PPCContext& ctx, uint8_t*) {
  ctx.f1.f64 = At(g_game.mover).Get(game::mover::kPitch);
}

void GameAssists(PPCContext& ctx, uint8_t*) {
  if ((ctx.r5.u32 & 0xFF) == 0) return;
  const GuestRef object = At(g_game.camera);
  object.Set(camera::kYaw, object.Get(camera::kYaw) + g_game.assist_yaw);
}

// The look state lives as long as the process, as in the program. Each case starts with it as the
// program does, and an hour after every time that the cases before it noted, so that nothing they
// timed (pulses, the vehicle's view, the free look) still runs.
void StartAfresh(test::ManualClock& clock) {
  static int cases = 0;
  clock.Advance(std::chrono::hours(++cases));
  LookState& look = Look();
  look.~LookState();
  new (&look) LookState;
}

class LookTest : public testing::Test {
 protected:
  LookTest() {
    StartAfresh(clock_);
    g_game = {Block(0x40), Block(0x58), Block(0x14), 0, 0, base_};
    At(g_game.settings).Set(settings::kTimeStep, static_cast<float>(kTick));
    At(g_game.settings).Set(settings::kHighestPitch, 80.0f);
    At(g_game.settings).Set(settings::kLowestPitch, -80.0f);
    At(g_game.camera).Set(camera::kYaw, 1.0f);
  }

  uint32_t Block(uint32_t size) { return runtime_.NewBytes(std::vector<uint8_t>(size)); }

  // A simulation tick's movement of the soldier.
  void Tick() {
    PPCContext ctx{};
    ctx.r3.u64 = g_game.mover;
    MoveWithCamera(ctx, base_, GameMoves);
  }
  // A frame: the aim reads the angles.
  double ReadYaw() {
    PPCContext ctx{};
    ctx.r3.u64 = soldier_ + game::soldier::kAimOffset;
    ReadAimYaw(ctx, base_, GameReadsYaw);
    return static_cast<float>(ctx.f1.f64);
  }
  double ReadPitch() {
    PPCContext ctx{};
    ReadAimPitch(ctx, base_, GameReadsPitch);
    return static_cast<float>(ctx.f1.f64);
  }
  double Yaw() { return At(g_game.camera).Get(camera::kYaw); }
  double Pitch() { return At(g_game.camera).Get(camera::kPitch); }

  // Frames and ticks alternate at 30 a second, the camera known from the first.
  void Start() {
    LookFrame();
    Tick();
    clock_.Advance(33ms);
    LookFrame();
    Tick();
  }

  test::TestRuntime runtime_;
  uint8_t* const base_ = runtime_.memory()->virtual_membase();
  const uint32_t soldier_ = Block(0x400);
  test::ManualClock clock_;
};

TEST_F(LookTest, AHundredCountsTurnTheCameraBySixPointSixDegreesAndTheAimAtOnce) {
  Start();
  ASSERT_FLOAT_EQ(Yaw(), 1.0f);
  NoteMouseMove(100, 0);
  clock_.Advance(16ms);
  LookFrame();
  EXPECT_NEAR(ReadYaw(), 1.0 + kTurn100, 1e-6) << "the read between two ticks holds the turn";
  clock_.Advance(17ms);
  Tick();
  EXPECT_NEAR(Yaw(), 1.0 + kTurn100, 1e-6);
  EXPECT_NEAR(ReadYaw(), 1.0 + kTurn100, 1e-6) << "nothing pending after the tick";

  // The game's own turn arrives as a rate over the frames until the next update.
  g_game.stick_yaw = 0.1f;
  Tick();
  EXPECT_NEAR(Yaw(), 1.0 + kTurn100, 1e-6) << "the first call only sets the rate";
  clock_.Advance(16ms);
  LookFrame();
  // From the frame in force at the update, 33 ms ago.
  EXPECT_NEAR(ReadYaw(), 1.0 + kTurn100 + 0.1 * 0.033 / kTick, 1e-5);
}

TEST_F(LookTest, PitchStopsAtTheLimitAndComesBackAtOnce) {
  Start();
  const double limit = 80 * std::numbers::pi / 180;
  NoteMouseMove(0, -2000);
  clock_.Advance(33ms);
  LookFrame();
  EXPECT_NEAR(ReadPitch(), limit, 1e-5);
  Tick();
  EXPECT_NEAR(Pitch(), limit, 1e-5);
  NoteMouseMove(0, 100);
  clock_.Advance(33ms);
  LookFrame();
  Tick();
  EXPECT_NEAR(Pitch(), limit - kTurn100, 1e-5);
}

TEST_F(LookTest, WithoutTheFramePathTheMousePushesTheRightStick) {
  const ScopedFlag off("vn_look", "false");
  Start();
  NoteMouseMove(1, 0);
  qor::kernel::Gamepad pad{};
  LookPad(pad, /*seated=*/false);
  EXPECT_EQ(pad.right_x, static_cast<int16_t>(std::lround((0.15 + 0.85 * 200.0 / 32767) * 32767)));
  EXPECT_EQ(pad.right_y, 0);
  clock_.Advance(34ms);
  NoteMouseMove(164, 0);
  pad = {};
  LookPad(pad, false);
  EXPECT_EQ(pad.right_x, 32767) << "the count of the tick before has left the window";
  LookFrame();
  Tick();
  EXPECT_FLOAT_EQ(Yaw(), 1.0f) << "the camera turns only by the stick";
}

TEST_F(LookTest, NothingTurnsWhileTheMenuOrTheChatIsOpen) {
  test::FakeMenu menu;
  Start();
  comms::SetTyping(true);
  NoteMouseMove(100, 0);
  comms::SetTyping(false);
  menu.is_open = true;
  NoteMouseMove(100, 0);
  LookFrame();
  Tick();
  menu.is_open = false;
  LookFrame();
  Tick();
  EXPECT_FLOAT_EQ(Yaw(), 1.0f);
}

TEST_F(LookTest, TheAimComputedAgainLeavesTheCallersContextAndControlRegister) {
  Start();
  ReadYaw();  // which finds the soldier
  NoteMouseMove(100, 0);
  clock_.Advance(16ms);
  LookFrame();

  PPCContext ctx{};
  ctx.fpscr.loadFromHost();
  ctx.r3.u64 = soldier_;
  ctx.r4.u64 = 0x1234;
  ctx.f1.f64 = 2.5;
  ctx.r1.u64 = runtime_.NewBytes(std::vector<uint8_t>(0x1000)) + 0xF00;
  const PPCContext before = ctx;
  const uint32_t host_control = ctx.fpscr.getcsr();
  static double aim_read;
  PrepareAim(ctx, base_, [](PPCContext& call, uint8_t* base) {
    call.fpscr.enableFlushModeUnconditional();
    call.r4.u64 = 99;
    call.f1.f64 = 0;
    GameReadsYaw(call, base);
    call.r3.u64 = call.r3.u64 + game::soldier::kAimOffset;
    ReadAimYaw(call, base, GameReadsYaw);
    aim_read = call.f1.f64;
  });
  EXPECT_NEAR(aim_read, 1.0 + kTurn100, 1e-6);
  EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
  EXPECT_EQ(ctx.fpscr.getcsr(), host_control);
}

TEST_F(LookTest, TheAssistKeepsItsShareOfThePullAcrossTheSeamAndNoneForTheMouse) {
  At(g_game.camera).Set(camera::kYaw, 6.2f);
  Start();
  const auto assist = [&] {
    PPCContext ctx{};
    ctx.r3.u64 = g_game.camera;
    ctx.r4.u64 = g_game.settings;
    ctx.r5.u64 = 1;
    ctx.lr = game::caller::kAimAssist;
    At(g_game.camera).Set(camera::kYaw, 6.2f);
    AssistAim(ctx, base_, GameAssists);
    return Yaw();
  };
  g_game.assist_yaw = 0.2f;
  EXPECT_NEAR(assist(), 6.2 + 0.15 - 2 * std::numbers::pi, 1e-5);
  {
    const ScopedFlag full("vn_aim_assist_strength", "100");
    EXPECT_NEAR(assist(), 6.4, 1e-5);
  }
  NoteMouseMove(3, 0);
  EXPECT_NEAR(assist(), 6.2, 1e-6);
}

TEST_F(LookTest, TurnsAVehiclesViewFreelyWithinItsLimitsForAFifthOfASecond) {
  NoteVehicleViewPublished();
  qor::kernel::Gamepad pad{};
  double yaw = 9, pitch = 9;
  const auto look = [&](double x, double y) {
    NoteMouseMove(x, y);
    LookPad(pad, /*seated=*/true);
    return VehicleFreeLook(yaw, pitch);
  };
  LookPad(pad, true);
  ASSERT_TRUE(look(3000, 0));
  EXPECT_NEAR(yaw, 3000 * kTurn100 / 100 - 2 * std::numbers::pi, 1e-9) << "wrapped at pi";
  ASSERT_TRUE(look(0, -5000));
  EXPECT_NEAR(pitch, 70 * std::numbers::pi / 180, 1e-9);
  clock_.Advance(201ms);
  EXPECT_FALSE(VehicleFreeLook(yaw, pitch));

  // The stick, pushed while the mouse lies still, takes the view back.
  ASSERT_TRUE(look(10, 0));
  clock_.Advance(251ms);
  pad.right_x = 20000;
  LookPad(pad, true);
  EXPECT_FALSE(VehicleFreeLook(yaw, pitch));
}

// A speed set to a text that reads as no number counts as the lowest of its range, as the
// range's min and max take it, and never reaches the game's camera.
TEST_F(LookTest, ASpeedThatIsNoNumberTurnsByTheLeastOfItsRange) {
  {
    const ScopedFlag nan("vn_mouse_sensitivity", "nan");
    Start();
    NoteMouseMove(100, 0);
    clock_.Advance(33ms);
    LookFrame();
    Tick();
    EXPECT_NEAR(Yaw(), 1.0 + 0.05 * kTurn100, 1e-6) << "mouse on foot";
  }
  {
    const ScopedFlag off("vn_look", "false");
    const ScopedFlag nan("vn_camera_sensitivity", "nan");
    At(g_game.camera).Set(camera::kYaw, 1.0f);
    g_game.stick_yaw = 0.1f;
    Tick();
    EXPECT_NEAR(Yaw(), 1.0 + 0.25 * 0.1, 1e-6) << "camera stick";
    g_game.stick_yaw = 0;
  }
  {
    const ScopedFlag nan("vn_mouse_vehicle_sensitivity", "nan");
    clock_.Advance(251ms);  // the frame path lets the seat have the mouse
    NoteVehicleViewPublished();
    qor::kernel::Gamepad pad{};
    LookPad(pad, /*seated=*/true);
    NoteMouseMove(100, 0);
    LookPad(pad, true);
    double yaw = 9, pitch = 9;
    ASSERT_TRUE(VehicleFreeLook(yaw, pitch));
    EXPECT_NEAR(yaw, 0.05 * kTurn100, 1e-9) << "vehicle free look";
  }
  {
    const ScopedFlag nan("vn_aim_assist_strength", "nan");
    const ScopedFlag controller("mnk_mouse", "false");
    At(g_game.camera).Set(camera::kYaw, 6.2f);
    g_game.assist_yaw = 0.2f;
    PPCContext ctx{};
    ctx.r3.u64 = g_game.camera;
    ctx.r4.u64 = g_game.settings;
    ctx.r5.u64 = 1;
    ctx.lr = game::caller::kAimAssist;
    AssistAim(ctx, base_, GameAssists);
    EXPECT_FLOAT_EQ(Yaw(), 6.2f) << "aim assist";
  }
}

TEST_F(LookTest, KnowsTheSoldierSeatedOrOnFoot) {
  Start();
  EXPECT_FALSE(LocalSeated(base_));
  ReadYaw();
  GuestRef(base_, soldier_).Set(game::soldier::kState, uint8_t{0});
  EXPECT_TRUE(LocalSeated(base_));
  EXPECT_FALSE(LocalOnFoot());
  PPCContext ctx{};
  ctx.r3.u64 = soldier_;
  ctx.lr = game::caller::kAimOnFoot;
  NoteAimOnFoot(ctx);
  EXPECT_TRUE(LocalOnFoot());
  for (int i = 0; i < 4; ++i) LookFrame();
  EXPECT_FALSE(LocalOnFoot());
}

// The window's events, as its message loop hands them to the look's listener.
class WindowLookTest : public LookTest {
 protected:
  WindowLookTest() { InstallLook(window_.get()); }

  void Send(SDL_Event event, const qor::ui::Window* window = nullptr) {
    event.window.windowID = SDL_GetWindowID((window ? window : window_.get())->sdl_window());
    SDL_PushEvent(&event);
  }
  void Move(float x, float y, const qor::ui::Window* window = nullptr) {
    Send({.motion = {.type = SDL_EVENT_MOUSE_MOTION, .xrel = x, .yrel = y}}, window);
  }
  void TurnWheel(float notches) { Send({.wheel = {.type = SDL_EVENT_MOUSE_WHEEL, .y = notches}}); }
  void Deliver() { context_->RunOnce({}); }

  // The stick that the pad path makes of the moves within one tick.
  int16_t RightStick() {
    qor::kernel::Gamepad pad{};
    LookPad(pad, /*seated=*/false);
    return pad.right_x;
  }
  static int16_t StickFor(double counts) {
    const double a = counts * 200.0 / 32767;
    return static_cast<int16_t>(std::lround(std::copysign(0.15 + 0.85 * std::abs(a), a) * 32767));
  }

  void BeOnFoot() {
    ReadYaw();  // which finds the soldier
    PPCContext ctx{};
    ctx.r3.u64 = soldier_;
    ctx.lr = game::caller::kAimOnFoot;
    NoteAimOnFoot(ctx);
  }

  test::ScopedEnv no_x11_{"DISPLAY", std::nullopt};
  test::ScopedEnv no_wayland_{"WAYLAND_DISPLAY", std::nullopt};
  test::ScopedFlag hidden_{"window_start", "hidden"};
  std::unique_ptr<qor::ui::WindowedAppContext> context_ = qor::ui::WindowedAppContext::Create();
  std::unique_ptr<qor::ui::Window> window_ =
      qor::ui::Window::Create(*context_, qor::ui::WindowOptions::FromFlags("look"));
};

TEST_F(WindowLookTest, TheFirstWindowsMotionTurnsTheCamera) {
  const std::unique_ptr<qor::ui::Window> second =
      qor::ui::Window::Create(*context_, qor::ui::WindowOptions::FromFlags("second"));
  ASSERT_TRUE(second);
  {
    const ScopedFlag pad_speed("mnk_sensitivity", "0.5");
    InstallLook(second.get());
    EXPECT_EQ(qor::cvar::GetFlagByName("mnk_sensitivity"), "0.010000");
  }
  Start();
  Move(100, 50);
  Move(0, 0);
  Move(100, 0, second.get());
  Deliver();
  clock_.Advance(33ms);
  LookFrame();
  Tick();
  EXPECT_NEAR(Yaw(), 1.0 + kTurn100, 1e-6);
  EXPECT_NEAR(Pitch(), -kTurn100 / 2, 1e-6) << "towards the player lowers the view";
}

TEST_F(WindowLookTest, ThePadPathKeepsTheLast4096Moves) {
  const ScopedFlag off("vn_look", "false");
  // The oldest move stands out; the others cancel but for one count.
  Move(50, 0);
  for (int i = 0; i < 4095; ++i) Move(i % 2 ? -1 : 1, 0);
  Deliver();
  EXPECT_EQ(RightStick(), StickFor(50 + 1));
  Move(-1, 0);
  Deliver();
  EXPECT_EQ(RightStick(), 0) << "the 4097th move drops the first";
}

TEST_F(WindowLookTest, AWheelNotchPulsesTheButtonsThatNameItAndTheWeaponOnFoot) {
  using namespace qor::input;
  test::FakeMenu menu;
  Start();
  const auto notch = [&](float notches) {
    clock_.Advance(121ms);  // the pulses before have run out
    TurnWheel(notches);
    Deliver();
    return PulsedButtons();
  };
  {
    const ScopedFlag bindable("vn_wheel_bindable", "true");
    const ScopedFlag a("keybind_a", "Space,WheelUp"), x("keybind_x", "WheelUp"),
        b("keybind_b", "WheelUpper"), y("keybind_y", "WheelDown,E"),
        weapon("keybind_right_shoulder", "Q,WheelUp,WheelDown");
    EXPECT_EQ(notch(1), kButtonA | kButtonX) << "the weapon only on foot";
    EXPECT_EQ(notch(-1), kButtonY);
    BeOnFoot();
    EXPECT_EQ(notch(3), kButtonA | kButtonX | kButtonRightShoulder);
    menu.is_open = true;
    EXPECT_EQ(notch(1), 0);
    menu.is_open = false;
    comms::SetTyping(true);
    EXPECT_EQ(notch(1), 0);
    comms::SetTyping(false);
  }
  EXPECT_EQ(notch(1), kButtonRightShoulder) << "without binds the wheel changes the weapon";
  for (int i = 0; i < 4; ++i) LookFrame();
  EXPECT_EQ(notch(-1), 0) << "not on foot";
}

}  // namespace
}  // namespace varnok

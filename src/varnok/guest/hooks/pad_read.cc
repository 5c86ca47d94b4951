// The game reads the pad once a frame. That is where the menu, the chat, the mouse and the menu
// driver get their turn on the game's own thread.
#include <cstring>

#include "qor/base/clock.h"
#include "qor/input/mnk.h"
#include "qor/kernel/guest_access.h"
#include "qor/kernel/marshal.h"
#include "qor/ppc/hook.h"
#include "varnok/app/info/mode.h"
#include "varnok/guest/hooks/menu_calls.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/input/input.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

using qor::Clock;
using qor::kernel::Gamepad;
using qor::kernel::InputState;
using qor::kernel::Result;
namespace mnk = qor::input::mnk;

constexpr std::chrono::seconds kInWorldBeforePause{2};
// Of a stick's 32767: more than a pad that lies still reports.
constexpr int kStickInUse = 12000;

struct Soldier {
  bool is_seated;
  bool is_in_world;
};

// Edits the first player's pad. The game reads it from one thread.
class PadRead {
 public:
  void Edit(PPCContext& ctx, uint8_t* base, InputState& state);

 private:
  void ShowToMenu(const Gamepad& pad);
  void OpenPauseIfAsked(uint16_t pressed, bool is_in_world);
  void WithholdButtons(Gamepad& pad, bool is_held_back);
  void NumberPacket(InputState& state, uint16_t pulsed);

  const bool applies_settings_ = !AbOff("input");
  uint16_t last_buttons_ = 0;
  // They went down for the menu or the chat, and stay hidden until they are let go.
  uint16_t withheld_ = 0;
  std::optional<Clock::time_point> in_world_since_;

  uint16_t last_pulsed_ = 0;
  uint32_t packets_added_ = 0;
  InputState delivered_{};
};

DriverTurn RunMenuDriver(PPCContext& ctx, uint8_t* base) {
  DriverTurn turn = TakeDriverTurn(LauncherLetsGameSignIn());
  for (const std::string& call : turn.calls) RunMenuCall(ctx, base, call);
  if (turn.shows_game_menu) ShowGameMenu();
  if (turn.shows_lost_notice) ShowLostNotice();
  return turn;
}

Soldier ReadWorld(uint8_t* base, bool level_loaded) {
  CapturePointsTick(base, level_loaded);
  MapPlayersTick(base, level_loaded);
  const bool is_seated = LocalSeated(base);
  const Soldier soldier{is_seated, is_seated || LocalOnFoot()};
  comms::NoteInWorld(soldier.is_in_world);
  comms::ReadTeam(base, level_loaded);
  return soldier;
}

void PadRead::Edit(PPCContext& ctx, uint8_t* base, InputState& state) {
  Gamepad& pad = state.gamepad;
  const uint16_t pressed = pad.buttons & ~std::exchange(last_buttons_, pad.buttons);
  ShowToMenu(pad);
  const uint16_t pulsed = PulsedButtons();
  pad.buttons = pad.buttons | pulsed;

  const DriverTurn turn = RunMenuDriver(ctx, base);
  const Soldier soldier = ReadWorld(base, turn.level_loaded);
  OpenPauseIfAsked(pressed, turn.stage == kStageMatch && soldier.is_in_world);

  const bool is_menu_open = GameMenuOpen();
  const bool is_taken = is_menu_open || comms::TypingOrJustClosed();
  const bool is_held_back = is_taken && !GameMenuPassing();
  const bool is_idle = is_taken || turn.is_walking;
  WithholdButtons(pad, is_held_back);
  if (applies_settings_) ApplyControllerSettings(pad, is_idle, soldier.is_seated);
  if (is_held_back) pad = {};
  pad.buttons = pad.buttons | turn.buttons;
  HudGlyphsTick(soldier.is_seated);
  if (!is_idle) LookPad(pad, soldier.is_seated);
  SpawnMousePad(pad, turn.level_loaded && !is_menu_open, !soldier.is_in_world);
  NumberPacket(state, pulsed);
}

// The menu reads the keyboard itself, so what the keys add to the pad is taken out again.
void PadRead::ShowToMenu(const Gamepad& pad) {
  const uint16_t key_buttons = mnk::LastKeyButtons();
  const int16_t key_x = mnk::LastKeyLeftStick(/*y_axis=*/false);
  const int16_t key_y = mnk::LastKeyLeftStick(/*y_axis=*/true);
  const uint16_t buttons = pad.buttons & ~key_buttons;
  const int16_t x = key_x ? 0 : int16_t{pad.left_x};
  const int16_t y = key_y ? 0 : int16_t{pad.left_y};
  if (key_buttons || key_x || key_y) {
    NoteMatchDevice(/*keyboard=*/true);
  } else if (buttons || std::abs(x) > kStickInUse || std::abs(y) > kStickInUse) {
    NoteMatchDevice(/*keyboard=*/false);
  }
  GameMenuPad(buttons, x, y);
}

// Where there is no menu to open, Start goes on to the game's own pause.
void PadRead::OpenPauseIfAsked(uint16_t pressed, bool is_in_world) {
  const bool is_asked = TakeEscapePress() || (pressed & qor::input::kButtonStart);
  if (!is_in_world) return in_world_since_.reset();
  const auto now = Clock::now();
  if (!in_world_since_) in_world_since_ = now;
  if (is_asked && now - *in_world_since_ > kInWorldBeforePause && !GameMenuOpen() &&
      !GameMenuPassing() && !comms::TypingOrJustClosed()) {
    ShowPauseMenu();
  }
}

void PadRead::WithholdButtons(Gamepad& pad, bool is_held_back) {
  withheld_ = is_held_back ? uint16_t{pad.buttons} : withheld_ & pad.buttons;
  pad.buttons = pad.buttons & ~withheld_;
}

// The game looks at a record only when its number is new.
void PadRead::NumberPacket(InputState& state, uint16_t pulsed) {
  if (std::exchange(last_pulsed_, pulsed) != pulsed) ++packets_added_;
  const bool has_changed = std::memcmp(&state.gamepad, &delivered_.gamepad, sizeof(Gamepad)) != 0;
  if (has_changed && state.packet_number + packets_added_ == delivered_.packet_number) {
    ++packets_added_;
  }
  state.packet_number = state.packet_number + packets_added_;
  delivered_ = state;
}

}  // namespace

QOR_DEFINE_IMPORT(XamInputGetState) {
  const uint32_t user = ctx.r3.u32;
  const qor::kernel::Ptr<InputState> record(ctx.r5.u32);
  QOR_RUNTIME_IMPORT(XamInputGetState)(ctx, base);
  std::optional<InputState> state = user == 0 ? Load(record) : std::nullopt;
  if (!state) return;
  static PadRead pad_read;
  pad_read.Edit(ctx, base, *state);
  Store(record, *state);
  // The driver's presses count even when no pad is plugged in.
  if (state->gamepad.buttons != 0) ctx.r3.u64 = qor::kernel::ToRegister(Result::kSuccess);
}

}  // namespace varnok

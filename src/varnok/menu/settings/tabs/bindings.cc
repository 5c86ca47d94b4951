/*
 * Builds the key bindings sub-page: one row for each action of kBinds, then a reset row. A row
 * shows the controller's button, worked out from the remapping, beside the keys and mouse buttons
 * read from the action's flag. Its callbacks move the highlighted column, which is kept in the
 * menu's state, and start a key capture or move the action to another button. The rows keep no
 * bindings of their own: each build reads the flags, the remapping and a running capture anew.
 */
#include <algorithm>

#include "qor/base/text.h"
#include "qor/cvar/registry.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/bind_value.h"
#include "varnok/menu/settings/key_capture.h"
#include "varnok/menu/settings/tabs/remap.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/settings/flags.h"

namespace varnok::menu {
namespace {

// `flag` is the key to everything else: it names the setting with the keys and mouse buttons,
// finds the controller's button, and marks the row whose capture is running.
struct Bind {
  std::string_view flag;
  std::string_view label;
  // For an action that no button can take over.
  std::string_view stick;
};

constexpr Bind kBinds[] = {
    {"keybind_lstick_up", "Move forward / throttle", "L stick"},
    {"keybind_lstick_down", "Move back / brake", "L stick"},
    {"keybind_lstick_left", "Move left / turn left", "L stick"},
    {"keybind_lstick_right", "Move right / turn right", "L stick"},
    {"keybind_right_trigger", "Fire"},
    {"keybind_left_trigger", "Zoom / second weapon"},
    {"keybind_a", "Jump / change seat"},
    {"keybind_b", "Enter, use, pick up / exit"},
    {"keybind_x", "Reload"},
    {"keybind_y", "Draw knife"},
    {"keybind_left_shoulder", "Grenade, explosives"},
    {"keybind_right_shoulder", "Toggle weapon / second weapon"},
    {"keybind_lstick_press", "Sprint"},
    {"keybind_rstick_press", "Crouch"},
    {"keybind_back", "Command (tap), score (hold)"},
    {"keybind_start", "Game menu"},
    {"keybind_dpad_up", "Vehicle camera (D-pad up)"},
    {"keybind_dpad_down", "D-pad down"},
    {"keybind_dpad_left", "D-pad left"},
    {"keybind_dpad_right", "D-pad right"},
    {"keybind_rstick_up", "Look up (mouse camera off)", "R stick"},
    {"keybind_rstick_down", "Look down (mouse camera off)", "R stick"},
    {"keybind_rstick_left", "Look left (mouse camera off)", "R stick"},
    {"keybind_rstick_right", "Look right (mouse camera off)", "R stick"},
    {"keybind_push_to_talk", "Push to talk (voice chat)"},
    {"keybind_chat_all", "Chat to everyone"},
    {"keybind_chat_team", "Chat to your team"},
    {"keybind_chat_squad", "Chat to your squad"},
};

constexpr std::string_view kHelp =
    "The controller's button, two keys and two mouse buttons for each action: any of them does it. "
    "Controller: click the slot (or A on it) for the next button; the two actions swap buttons. "
    "Keyboard and mouse: click a slot (or A on it), then press the key or the mouse button; the "
    "mouse columns also take the side buttons and, for the button actions, a wheel notch. Esc "
    "keeps what it has; hold Esc to clear the slot.";

// A row has the controller's slot, then those of `BindSlots`.
constexpr int kControllerSlot = 0;
// With two keys and two mouse buttons this is 4: slot 0 is the controller, 1 and 2 are keys, 3 and
// 4 mouse buttons.
constexpr int kLastSlot = std::tuple_size_v<BindSlotNames>;

// The highlighted column, which stays as the cursor moves from row to row.
struct BindingCursor {
  int binding_slot = kControllerSlot;
};

// The key-bind flag of each button of `kButtons`, measured once.
constexpr auto kButtonKeyBinds = [] {
  std::array<std::string_view, kButtons.size()> names;
  for (size_t index = 0; index < names.size(); ++index) names[index] = kButtons[index].key_bind;
  return names;
}();

// Empty when no controller button stands for the bind.
std::string_view ControllerAction(const Bind& bind) {
  const auto found = std::ranges::find(kButtonKeyBinds, bind.flag);
  return found != kButtonKeyBinds.end() ? kButtons[found - kButtonKeyBinds.begin()].name : "";
}

// A bind without a controller action shows its stick text, which may be empty. One whose action no
// button does at present gives an empty text, which WriteOneLine shows as a dash.
std::string_view ControllerText(const Bind& bind, const ButtonActions& actions) {
  const std::string_view action = ControllerAction(bind);
  if (action.empty()) return bind.stick;
  const int button = actions.ButtonDoing(action);
  return button >= 0 ? kButtonsShown[button].short_name : "";
}

// Until the wheel is bindable it toggles the weapon, and a player who has not bound it keeps that.
void MakeWheelBindable(GameMenu& menu) {
  // One bind that names the wheel, for whatever action, is enough to leave them all as they are.
  const bool bound = std::ranges::any_of(
      kBinds, [&](const Bind& bind) { return qor::Contains(menu.Cvar(bind.flag), "Wheel"); });
  if (!bound) {
    const std::string keys = menu.Cvar("keybind_right_shoulder");
    // The wheel is added to what is there: "Q" becomes "Q,WheelUp,WheelDown", and an empty bind
    // gets no leading comma.
    menu.SetCvar("keybind_right_shoulder", keys + (keys.empty() ? "" : ",") + "WheelUp,WheelDown");
  }
  // KeyRows tests this flag, so the wheel is added once and a player who removes it later doesn't
  // get it back.
  menu.SetCvar("vn_wheel_bindable", "true");
}

// Into the row's own text, whose room is kept from frame to frame.
void WriteOneLine(SettingRow& row) {
  // One separator goes before each slot, with bars between controller, keys and mouse, so the list
  // must have kLastSlot + 1 entries. With A and Space bound and slot 1 highlighted the line reads
  // "A   |   [Space]  -   |   -  -".
  constexpr std::string_view kSeparators[] = {"", "   |   ", "  ", "   |   ", "  "};
  std::string& line = row.value_text;
  line.clear();
  for (int slot = 0; slot <= kLastSlot; ++slot) {
    const std::string_view name = row.slots[slot];
    line += kSeparators[slot];
    if (slot == row.slot) line += '[';
    line += slot == row.capture_slot ? "PRESS" : name.empty() ? "-" : name;
    if (slot == row.slot) line += ']';
  }
}

// Stores the clamped slot and returns it, so a step past either end stays there: 4 + 1 gives 4,
// and 0 - 1 gives 0.
int Highlight(GameMenu& menu, int slot) {
  return menu.State<BindingCursor>().binding_slot = std::clamp(slot, kControllerSlot, kLastSlot);
}

void UseSlot(GameMenu& menu, const Bind& bind, int slot) {
  if (slot != kControllerSlot) {
    // Captures count without the controller's slot: slot 3 of the row, the first mouse column, is
    // slot 2 of the capture. AddBinding adds the 1 back to mark the waiting slot.
    BeginKeyCapture(menu, bind.flag, slot - 1);
  } else if (const std::string_view action = ControllerAction(bind); !action.empty()) {
    MoveActionToNextButton(menu, action);
  }
}

void AddBinding(RowList& rows, const Bind& bind, const ButtonActions& actions) {
  GameMenu& menu = rows.menu;
  const BindingCursor& cursor = menu.State<BindingCursor>();
  // Read before Info adds the row, while the size is still the index that the new row will get.
  const bool selected = rows.size() == menu.row;
  SettingRow& row = rows.Info(bind.label, kHelp);
  row.slots.reserve(kLastSlot + 1);
  row.slots.emplace_back(ControllerText(bind, actions));
  for (std::string& name : BindSlots(menu.Cvar(bind.flag))) row.slots.push_back(std::move(name));
  // With -1 no slot matches in WriteOneLine, so only the cursor's row has brackets.
  row.slot = selected ? cursor.binding_slot : -1;
  if (menu.input.capture_flag == bind.flag) {
    row.capture_slot = menu.State<KeyCapture>().capture_key_slot + 1;
  }
  WriteOneLine(row);
  // These callbacks run after this function has returned. They may hold `bind` and `cursor` by
  // reference because kBinds is static and the cursor lives in the menu's state; `rows` and
  // `actions` are gone by then.
  row.on_slot = [&menu, &bind](int slot) { UseSlot(menu, bind, Highlight(menu, slot)); };
  // Reads the column at the time of the press, as it may have moved since the row was built.
  row.action = [&menu, &bind] { UseSlot(menu, bind, menu.State<BindingCursor>().binding_slot); };
  row.on_slot_step = [&menu, &cursor](int step) { Highlight(menu, cursor.binding_slot + step); };
}

void ResetBindings(GameMenu& menu) {
  for (const Bind& bind : kBinds) {
    // A bind whose flag isn't registered has no default to go back to and is passed over.
    if (const auto info = qor::cvar::GetFlagInfo(bind.flag)) {
      menu.SetCvar(bind.flag, info->default_text);
    }
  }
  // The controller's buttons aren't held in the key-bind flags, so the loop above doesn't reach
  // them.
  ResetRemapping(menu);
}

}  // namespace

SettingRows KeyRows(GameMenu& menu) {
  // Comes before the rows are built, so that they already show the wheel on the weapon toggle.
  if (!FLAGS_vn_wheel_bindable.Get()) MakeWheelBindable(menu);
  // Made once and shared by all rows, so every controller column shows the same state of the
  // remapping.
  const ButtonActions actions(menu);
  RowList rows(menu);
  rows.Group("Bindings");
  for (const Bind& bind : kBinds) AddBinding(rows, bind, actions);
  rows.Group("Reset");
  rows.Action("Reset bindings",
              "Every key, mouse button and controller button back to its default.", "",
              [&menu] { ResetBindings(menu); });
  return rows.Take();
}

}  // namespace varnok::menu

/*
 * Translates between key names, `VirtualKey`, Dear ImGui keys and SDL key codes, and matches bind
 * texts against the keys that are down. Lookups and name parsing all scan one constant table. A
 * `KeyBinding` turns its text into chords once, each a list of key sets, and later compares those
 * sets with a `KeySet` of held keys, such as the one `ImGuiKeysDown` collects. It keeps no
 * reference to the text.
 */
#include "qor/ui/key_names.h"

#include <SDL3/SDL_keycode.h>
#include <imgui.h>

#include <algorithm>

#include "qor/base/text.h"

namespace qor::ui {
namespace {

using enum VirtualKey;
using enum KeyKind;

// Lookups by key or code return the first matching row, so `VirtualKey` values and real SDL codes
// must stay unique. Names may repeat: `KeysNamed` gathers every row that shares one. A name must
// not contain a comma or a plus sign, since `KeyBinding` splits its text there; hence words such
// as "Comma" and "Plus". Rows without a fifth value are of kind `kKey`. Mouse buttons have no SDL
// key code and carry `SDLK_UNKNOWN`.
constexpr KeyInfo kKeys[] = {
    {kA, "A", ImGuiKey_A, SDLK_A},
    {kB, "B", ImGuiKey_B, SDLK_B},
    {kC, "C", ImGuiKey_C, SDLK_C},
    {kD, "D", ImGuiKey_D, SDLK_D},
    {kE, "E", ImGuiKey_E, SDLK_E},
    {kF, "F", ImGuiKey_F, SDLK_F},
    {kG, "G", ImGuiKey_G, SDLK_G},
    {kH, "H", ImGuiKey_H, SDLK_H},
    {kI, "I", ImGuiKey_I, SDLK_I},
    {kJ, "J", ImGuiKey_J, SDLK_J},
    {kK, "K", ImGuiKey_K, SDLK_K},
    {kL, "L", ImGuiKey_L, SDLK_L},
    {kM, "M", ImGuiKey_M, SDLK_M},
    {kN, "N", ImGuiKey_N, SDLK_N},
    {kO, "O", ImGuiKey_O, SDLK_O},
    {kP, "P", ImGuiKey_P, SDLK_P},
    {kQ, "Q", ImGuiKey_Q, SDLK_Q},
    {kR, "R", ImGuiKey_R, SDLK_R},
    {kS, "S", ImGuiKey_S, SDLK_S},
    {kT, "T", ImGuiKey_T, SDLK_T},
    {kU, "U", ImGuiKey_U, SDLK_U},
    {kV, "V", ImGuiKey_V, SDLK_V},
    {kW, "W", ImGuiKey_W, SDLK_W},
    {kX, "X", ImGuiKey_X, SDLK_X},
    {kY, "Y", ImGuiKey_Y, SDLK_Y},
    {kZ, "Z", ImGuiKey_Z, SDLK_Z},
    {k0, "0", ImGuiKey_0, SDLK_0},
    {k1, "1", ImGuiKey_1, SDLK_1},
    {k2, "2", ImGuiKey_2, SDLK_2},
    {k3, "3", ImGuiKey_3, SDLK_3},
    {k4, "4", ImGuiKey_4, SDLK_4},
    {k5, "5", ImGuiKey_5, SDLK_5},
    {k6, "6", ImGuiKey_6, SDLK_6},
    {k7, "7", ImGuiKey_7, SDLK_7},
    {k8, "8", ImGuiKey_8, SDLK_8},
    {k9, "9", ImGuiKey_9, SDLK_9},
    {kNumpad0, "Numpad0", ImGuiKey_Keypad0, SDLK_KP_0},
    {kNumpad1, "Numpad1", ImGuiKey_Keypad1, SDLK_KP_1},
    {kNumpad2, "Numpad2", ImGuiKey_Keypad2, SDLK_KP_2},
    {kNumpad3, "Numpad3", ImGuiKey_Keypad3, SDLK_KP_3},
    {kNumpad4, "Numpad4", ImGuiKey_Keypad4, SDLK_KP_4},
    {kNumpad5, "Numpad5", ImGuiKey_Keypad5, SDLK_KP_5},
    {kNumpad6, "Numpad6", ImGuiKey_Keypad6, SDLK_KP_6},
    {kNumpad7, "Numpad7", ImGuiKey_Keypad7, SDLK_KP_7},
    {kNumpad8, "Numpad8", ImGuiKey_Keypad8, SDLK_KP_8},
    {kNumpad9, "Numpad9", ImGuiKey_Keypad9, SDLK_KP_9},
    {kSpace, "Space", ImGuiKey_Space, SDLK_SPACE},
    {kReturn, "Return", ImGuiKey_Enter, SDLK_RETURN},
    {kBackspace, "Backspace", ImGuiKey_Backspace, SDLK_BACKSPACE},
    {kTab, "Tab", ImGuiKey_Tab, SDLK_TAB},
    {kUp, "Up", ImGuiKey_UpArrow, SDLK_UP},
    {kDown, "Down", ImGuiKey_DownArrow, SDLK_DOWN},
    {kLeft, "Left", ImGuiKey_LeftArrow, SDLK_LEFT},
    {kRight, "Right", ImGuiKey_RightArrow, SDLK_RIGHT},
    {kSemicolon, "Semicolon", ImGuiKey_Semicolon, SDLK_SEMICOLON},
    {kQuote, "Quote", ImGuiKey_Apostrophe, SDLK_APOSTROPHE},
    {kLeftShift, "Shift", ImGuiKey_LeftShift, SDLK_LSHIFT},
    {kRightShift, "Shift", ImGuiKey_RightShift, SDLK_RSHIFT},
    {kLeftControl, "Control", ImGuiKey_LeftCtrl, SDLK_LCTRL},
    {kRightControl, "Control", ImGuiKey_RightCtrl, SDLK_RCTRL},
    {kLeftAlt, "Alt", ImGuiKey_LeftAlt, SDLK_LALT},
    {kRightAlt, "Alt", ImGuiKey_RightAlt, SDLK_RALT},
    {kCapsLock, "CapsLock", ImGuiKey_CapsLock, SDLK_CAPSLOCK},
    {kBacktick, "Backtick", ImGuiKey_GraveAccent, SDLK_GRAVE},
    {kMinus, "Minus", ImGuiKey_Minus, SDLK_MINUS},
    {kPlus, "Plus", ImGuiKey_Equal, SDLK_EQUALS},
    {kComma, "Comma", ImGuiKey_Comma, SDLK_COMMA},
    {kPeriod, "Period", ImGuiKey_Period, SDLK_PERIOD},
    {kSlash, "Slash", ImGuiKey_Slash, SDLK_SLASH},
    {kBackslash, "Backslash", ImGuiKey_Backslash, SDLK_BACKSLASH},
    {kLeftBracket, "LBracket", ImGuiKey_LeftBracket, SDLK_LEFTBRACKET},
    {kRightBracket, "RBracket", ImGuiKey_RightBracket, SDLK_RIGHTBRACKET},
    {kDelete, "Delete", ImGuiKey_Delete, SDLK_DELETE},
    {kInsert, "Insert", ImGuiKey_Insert, SDLK_INSERT},
    {kHome, "Home", ImGuiKey_Home, SDLK_HOME},
    {kEnd, "End", ImGuiKey_End, SDLK_END},
    {kPageUp, "PageUp", ImGuiKey_PageUp, SDLK_PAGEUP},
    {kPageDown, "PageDown", ImGuiKey_PageDown, SDLK_PAGEDOWN},
    {kNumpadEnter, "NumpadEnter", ImGuiKey_KeypadEnter, SDLK_KP_ENTER},
    {kNumpadPlus, "NumpadPlus", ImGuiKey_KeypadAdd, SDLK_KP_PLUS},
    {kNumpadMinus, "NumpadMinus", ImGuiKey_KeypadSubtract, SDLK_KP_MINUS},
    {kNumpadStar, "NumpadStar", ImGuiKey_KeypadMultiply, SDLK_KP_MULTIPLY},
    {kNumpadSlash, "NumpadSlash", ImGuiKey_KeypadDivide, SDLK_KP_DIVIDE},
    {kF1, "F1", ImGuiKey_F1, SDLK_F1},
    {kF2, "F2", ImGuiKey_F2, SDLK_F2, kReserved},
    {kF3, "F3", ImGuiKey_F3, SDLK_F3},
    {kF4, "F4", ImGuiKey_F4, SDLK_F4},
    {kF5, "F5", ImGuiKey_F5, SDLK_F5},
    {kF6, "F6", ImGuiKey_F6, SDLK_F6},
    {kF7, "F7", ImGuiKey_F7, SDLK_F7},
    {kF8, "F8", ImGuiKey_F8, SDLK_F8},
    {kF9, "F9", ImGuiKey_F9, SDLK_F9},
    {kF10, "F10", ImGuiKey_F10, SDLK_F10},
    {kF11, "F11", ImGuiKey_F11, SDLK_F11},
    {kF12, "F12", ImGuiKey_F12, SDLK_F12},
    {kEscape, "Escape", ImGuiKey_Escape, SDLK_ESCAPE, kReserved},
    {kNumpadPeriod, "NumpadPeriod", ImGuiKey_KeypadDecimal, SDLK_KP_PERIOD, kReserved},
    {kPause, "Pause", ImGuiKey_Pause, SDLK_PAUSE, kReserved},
    {kPrintScreen, "PrintScreen", ImGuiKey_PrintScreen, SDLK_PRINTSCREEN, kReserved},
    {kNumLock, "NumLock", ImGuiKey_NumLock, SDLK_NUMLOCKCLEAR, kReserved},
    {kScrollLock, "ScrollLock", ImGuiKey_ScrollLock, SDLK_SCROLLLOCK, kReserved},
    {kLeftSuper, "Super", ImGuiKey_LeftSuper, SDLK_LGUI, kReserved},
    {kRightSuper, "Super", ImGuiKey_RightSuper, SDLK_RGUI, kReserved},
    {kMouseLeft, "LMB", ImGuiKey_MouseLeft, SDLK_UNKNOWN, kMouseButton},
    {kMouseRight, "RMB", ImGuiKey_MouseRight, SDLK_UNKNOWN, kMouseButton},
    {kMouseMiddle, "MMB", ImGuiKey_MouseMiddle, SDLK_UNKNOWN, kMouseButton},
    {kMouseX1, "MB4", ImGuiKey_MouseX1, SDLK_UNKNOWN, kMouseButton},
    {kMouseX2, "MB5", ImGuiKey_MouseX2, SDLK_UNKNOWN, kMouseButton},
};

// `field` is a pointer to a member of `KeyInfo`, used as the projection of a linear search. The
// result points into the constant table, so it stays valid for the whole run.
template <typename Field, typename Value>
const KeyInfo* FindBy(Field field, Value value) {
  const KeyInfo* found = std::ranges::find(kKeys, value, field);
  return found == std::end(kKeys) ? nullptr : found;
}

}  // namespace

std::span<const KeyInfo> KeyTable() { return kKeys; }

const KeyInfo* FindKey(VirtualKey key) { return FindBy(&KeyInfo::key, key); }

const KeyInfo* FindKeyBySdlCode(uint32_t code) {
  // The mouse rows all hold `SDLK_UNKNOWN`; without this test an unknown code would find the first
  // of them, `kMouseLeft`.
  return code == SDLK_UNKNOWN ? nullptr : FindBy(&KeyInfo::sdl_code, code);
}

// "shift" yields a set of both `kLeftShift` and `kRightShift`, so that either one can satisfy the
// name. Reserved keys are found like the others, as the kind is not looked at.
KeySet KeysNamed(std::string_view name) {
  // These two spellings are accepted as well, but the table knows the buttons only by their short
  // names.
  if (EqualsIgnoreCase(name, "Mouse4")) name = "MB4";
  if (EqualsIgnoreCase(name, "Mouse5")) name = "MB5";
  KeySet keys;
  for (const KeyInfo& info : kKeys) {
    if (EqualsIgnoreCase(info.name, name)) keys.Set(info.key);
  }
  return keys;
}

// Needs a current ImGui context, which `IsKeyDown` reads. Mouse buttons are included, since ImGui
// gives them keys of their own.
KeySet ImGuiKeysDown() {
  KeySet keys;
  for (const KeyInfo& info : kKeys) keys.Set(info.key, ImGui::IsKeyDown(info.imgui_key));
  return keys;
}

// "F8,Control+G" becomes two chords: one with the set for F8, and one with the set of both Control
// keys followed by the set for G. Spaces around a name are trimmed. An unknown name still adds its
// empty set; leaving it out would turn "Control+Typo" into a bind on Control alone.
KeyBinding::KeyBinding(std::string_view text) {
  for (std::string_view alternative : Split(text, ',')) {
    Chord& chord = chords_.emplace_back();
    for (std::string_view name : Split(alternative, '+')) chord.push_back(KeysNamed(Trim(name)));
  }
}

// Order within a chord plays no part here, unlike in `IsCompletedBy`.
bool KeyBinding::IsHeld(const KeySet& down) const {
  return std::ranges::any_of(chords_, [&](const Chord& chord) { return AllDown(chord, down); });
}

// For "Control+G", pressing G while Control is down matches, but pressing Control while G is down
// does not, because `chord.back()` is the set for G. Further held keys do not prevent a match:
// with Shift down too, G completes both "Control+G" and a plain "G". `down` must already contain
// `pressed`, or `AllDown` fails for the last key.
bool KeyBinding::IsCompletedBy(VirtualKey pressed, const KeySet& down) const {
  return std::ranges::any_of(chords_, [&](const Chord& chord) {
    return chord.back().Has(pressed) && AllDown(chord, down);
  });
}

// Each set needs just one of its keys down, so the right Control key alone satisfies "Control". An
// empty set intersects nothing, which is how an unknown name disables its whole chord.
bool KeyBinding::AllDown(const Chord& chord, const KeySet& down) {
  return std::ranges::all_of(chord, [&](const KeySet& keys) { return keys.Intersects(down); });
}

}  // namespace qor::ui

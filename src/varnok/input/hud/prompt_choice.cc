/*
 * Turns a game button and a prompt style into a picture file and a rotation, and loads such files
 * once each. `StyleSet` settles the style, `Choose` tries it, and the keyboard style goes through
 * the player's key binds in `ChooseKey`. Whatever finds no picture falls back to the `xbox_series`
 * pad. `Load` keeps its results in `pictures_` without a lock of its own, so callers must hold the
 * patcher's.
 */
#include "varnok/input/hud/prompt_choice.h"

#include <array>
#include <string_view>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/cvar/registry.h"
#include "qor/ui/image_decode.h"
#include "varnok/input/flags/remap.h"
#include "varnok/menu/api/menu_api.h"

namespace varnok {
namespace {

constexpr std::string_view kKeyboard = "keyboard";
constexpr std::string_view kPad = "xbox_series";

struct KeyName {
  std::string_view bound;
  std::string_view picture;
};
constexpr std::array<KeyName, 3> kKeyNames{{
    {"Control", "Ctrl"},
    {"Return", "Enter"},
    {"Escape", "Esc"},
}};

bool IsPlainKey(std::string_view key) {
  // Refuses combinations such as "Shift+F", which have no single key's picture, and characters
  // that could lead the file path out of the style's folder.
  return !key.empty() && key.find_first_of("+./\\") == std::string_view::npos;
}

std::string PictureOfKey(std::string_view key) {
  for (const KeyName& name : kKeyNames) {
    if (key == name.bound) return std::string(name.picture);
  }
  return std::string(key);
}

// The pad input whose key binds the button's picture shows.
std::string PadInput(const std::string& button) {
  if (button == "ls_click") return "ls";
  if (button == "rs_click") return "rs";
  // Drops the five characters of "dpad_", so "dpad_left" gives "left".
  if (button.starts_with("dpad_")) return button.substr(5);
  return button;
}

Choice PadPicture(const std::string& style, const std::string& button) {
  if (button == "ls_click" || button == "rs_click") return {style, "stick_click", 0};
  if (button == "ls" || button == "rs") return {style, "stick", 0};
  if (button == "ls_lr" || button == "ls_ud" || button == "rs_lr" || button == "rs_ud") {
    return {style, "stick_move", 0};
  }
  if (button.starts_with("dpad_")) {
    // The one picture points up, so a quarter turn clockwise makes it point right, two down and
    // three left.
    const int rotation = button == "dpad_down"    ? 2
                         : button == "dpad_left"  ? 3
                         : button == "dpad_right" ? 1
                                                  : 0;
    return {style, "dpad_up", rotation};
  }
  return {style, button, 0};
}

}  // namespace

std::string StyleSet() {
  std::string text = qor::cvar::GetFlagByName("vn_button_prompts");
  // Comes before the setting is looked at, so the keyboard replaces even a pad style chosen by
  // name.
  if (LauncherKeyboardLast()) {
    text = kKeyboard;
  } else if (text == "auto") {
    text = PadFamily();
  }
  if (text == "ps3" || text == "ps2") return "ps2";
  if (text == "ps5" || text == kKeyboard || text == "steam_deck" || text == kPad) return text;
  // Any other value gives the empty style, which stands for the game's own pictures.
  return {};
}

const PromptPicture* PromptPictures::Load(const std::string& style, const std::string& name) {
  const std::string key = style + "/" + name;
  auto found = pictures_.find(key);
  if (found == pictures_.end()) {
    PromptPicture picture;
    if (const auto bytes = qor::ReadFile(folder_ / style / (name + ".png"));
        bytes && !bytes->empty()) {
      picture.pixels =
          qor::ui::DecodeImageRGBA(bytes->data(), bytes->size(), picture.width, picture.height);
    }
    // A failed load is stored too, with no pixels, so a missing file is not looked for again.
    // Entries of a `std::map` do not move, so the pointer returned stays good when more are added.
    found = pictures_.emplace(key, std::move(picture)).first;
  }
  return found->second.pixels.empty() ? nullptr : &found->second;
}

bool PromptPictures::ChooseKey(const std::string& button, bool seated, Choice& out) {
  if (button == "ls" || button == "ls_lr" || button == "ls_ud") {
    out = {std::string(kKeyboard), "WASD", 0};
    return true;
  }
  if (button == "rs" || button == "rs_lr" || button == "rs_ud") {
    out = {std::string(kKeyboard), "Mouse_Simple", 0};
    return true;
  }
  // The first usable key wins, in the order of inputs, flags and comma-separated pieces. With
  // "Shift+F, Escape" the first piece is skipped and the second gives the picture "Esc".
  for (const std::string& input : ButtonsPressing(PadInput(button))) {
    for (const char* flag : KeybindsPressing(input, seated)) {
      const std::string keys = qor::cvar::GetFlagByName(flag);
      for (std::string_view piece : qor::Split(keys, ',')) {
        piece = qor::Trim(piece);
        if (!IsPlainKey(piece)) continue;
        const std::string picture = PictureOfKey(piece);
        if (Load(std::string(kKeyboard), picture)) {
          out = {std::string(kKeyboard), picture, 0};
          return true;
        }
      }
    }
  }
  return Choose(std::string(kPad), button, seated, out);
}

bool PromptPictures::Choose(const std::string& style, const std::string& button, bool seated,
                            Choice& out) {
  if (style == kKeyboard) return ChooseKey(button, seated, out);
  Choice choice = PadPicture(style, button);
  if (Load(choice.style, choice.picture)) {
    out = std::move(choice);
    return true;
  }
  // Tries the fallback only from another style, which ends the recursion when the `xbox_series`
  // picture is missing as well.
  return style != kPad && Choose(std::string(kPad), button, seated, out);
}

}  // namespace varnok

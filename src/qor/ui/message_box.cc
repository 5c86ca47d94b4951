/*
 * Writes a message to standard error, then shows it as an SDL message box if there is a display
 * and at least one button. The buttons' positions in the caller's list serve as SDL's button IDs,
 * so the ID that SDL reports is the result.
 */
#include "qor/ui/message_box.h"

#include <SDL3/SDL_messagebox.h>

#include <cstdio>

#include "qor/base/environment.h"

namespace qor::ui {
namespace {

// A variable that is set but empty counts as absent.
bool HasDesktop() {
  return !GetEnv("DISPLAY").value_or("").empty() || !GetEnv("WAYLAND_DISPLAY").value_or("").empty();
}

SDL_MessageBoxFlags IconFor(MessageBoxType type) {
  if (type == MessageBoxType::kError) return SDL_MESSAGEBOX_ERROR;
  return type == MessageBoxType::kWarning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

std::optional<size_t> ShowMessageBox(MessageBoxType type, const std::string& title,
                                     const std::string& message,
                                     const std::vector<std::string>& buttons) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  if (buttons.empty() || !HasDesktop()) return {};

  std::vector<SDL_MessageBoxButtonData> sdl_buttons;
  for (const std::string& label : buttons) {
    // The size before the push is the index: {"Retry", "Quit"} get 0 and 1. SDL borrows the label
    // pointers, so `buttons` must stay unchanged until the box closes.
    sdl_buttons.push_back(
        {.buttonID = static_cast<int>(sdl_buttons.size()), .text = label.c_str()});
  }
  sdl_buttons.back().flags =
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  const SDL_MessageBoxData box{
      .flags = IconFor(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
      .title = title.c_str(),
      .message = message.c_str(),
      .numbuttons = static_cast<int>(sdl_buttons.size()),
      .buttons = sdl_buttons.data(),
  };
  // Stays negative if the box closes without a button being chosen.
  int chosen = -1;
  if (!SDL_ShowMessageBox(&box, &chosen) || chosen < 0) return {};
  return chosen;
}

}  // namespace qor::ui

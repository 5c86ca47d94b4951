// Which of the game's controller actions each button performs. An action has the name, in
// `kButtons`, of the button that performs it on the console.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "varnok/input/flags/remap.h"

namespace varnok::menu {

class GameMenu;

// What the player sees of a button: in the remap rows, and in a binding's slot.
struct ButtonNames {
  std::string_view name;
  std::string_view short_name;
};

// In the order of `kButtons`.
inline constexpr std::array<ButtonNames, kButtons.size()> kButtonsShown{{
    {"A", "A"},
    {"B", "B"},
    {"X", "X"},
    {"Y", "Y"},
    {"Left bumper", "LB"},
    {"Right bumper", "RB"},
    {"Left trigger", "LT"},
    {"Right trigger", "RT"},
    {"Left stick press", "LS"},
    {"Right stick press", "RS"},
    {"Back", "Back"},
    {"Start", "Start"},
    {"D-pad up", "D-Up"},
    {"D-pad down", "D-Down"},
    {"D-pad left", "D-Left"},
    {"D-pad right", "D-Right"},
}};

// The action of each of those buttons, as it was when this was made.
class ButtonActions {
 public:
  explicit ButtonActions(const GameMenu& menu);

  // The index of the first button that performs the action; -1 when none does.
  int ButtonDoing(std::string_view action) const;
  const std::string& ActionOf(int button) const { return actions_[button]; }

 private:
  std::array<std::string, kButtons.size()> actions_;
};

// Hands the action on to the next button, whose own goes to the button that had it.
void MoveActionToNextButton(GameMenu& menu, std::string_view action);
void ResetRemapping(GameMenu& menu);

}  // namespace varnok::menu

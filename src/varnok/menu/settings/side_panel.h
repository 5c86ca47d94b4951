// The left of the settings page: the tabs, and what is known of the player's PC.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

struct PcFact {
  std::string_view caption;
  std::string value;
};

// The graphics card, the display and the preset that the card has earned.
std::array<PcFact, 3> YourPc(const GameMenu& menu);

// Gives the tab that was clicked, if any.
std::optional<int> SidePanel(Frame& frame, const Rect& panel);

}  // namespace varnok::menu

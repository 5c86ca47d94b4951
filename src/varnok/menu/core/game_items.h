// The rows of the game's own main and pause menus, for when one of them is handed to the game.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace varnok::menu {

struct GameItem {
  std::string_view label;
  // The row's place in the game's list; -1 for a page of this menu.
  int game_item;
  // How `Passing` follows the game's screens beneath the row.
  int pass_kind;
};

inline constexpr std::array kMainItems{
    GameItem{"QUICK MATCH", 0, 0},
    GameItem{"SERVER BROWSER", -1, 0},
    GameItem{"JOIN MATCH WITH FRIENDS", 1, 3},
    GameItem{"CUSTOM MATCH", -1, 0},
    GameItem{"STATS & AWARDS", 3, 1},
    GameItem{"PC SETTINGS", -1, 0},
    GameItem{"ACHIEVEMENTS", 5, 5},
    GameItem{"LEADERBOARDS", 6, 1},
    GameItem{"HELP", -1, 0},
    GameItem{"RETURN TO GAME LIBRARY", 7, 1},
};

inline constexpr std::array kPauseItems{
    GameItem{"MY SQUAD", 0, 1},       GameItem{"SCOREBOARD", 1, 2},
    GameItem{"HELP & OPTIONS", 2, 7}, GameItem{"LEADERBOARDS", 3, 1},
    GameItem{"ACHIEVEMENTS", 4, 5},   GameItem{"EXIT GAME", 5, 6},
    GameItem{"SUICIDE", 6, 4},        GameItem{"PC SETTINGS", -1, 0},
};

// The index in `kMainItems`; 0 for a label that is not there.
constexpr int MainRowOf(std::string_view label) {
  const auto found = std::ranges::find(kMainItems, label, &GameItem::label);
  return found == kMainItems.end() ? 0 : static_cast<int>(found - kMainItems.begin());
}

}  // namespace varnok::menu

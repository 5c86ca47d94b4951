// The one layout of the joining and leaving pages: a column of steps, and the map beside it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

inline constexpr std::array<std::string_view, 4> kMapTitles{"Wake Island", "Guadalcanal",
                                                            "Iwo Jima", "Coral Sea"};

// The index of the whole, exact title in `kMapTitles`; -1 for any other.
int MapIndexOf(std::string_view name);

struct Transit {
  int map = 0;
  std::string caption;
  std::string headline;
  std::string detail;
  std::vector<std::string> steps;
  int current = 0;
  // Empty when there is none; with one, no step is current.
  std::string error;
};

// What page 16 shows for a join, from the menu driver's stage.
int JoinStep(int stage, bool game_still_starting);
Transit JoiningTexts(const GameMenu& menu, int stage);
Transit LeavingTexts(const GameMenu& menu, int stage);

// Draws one frame. A click on the BACK cue of an error presses B in the frame's input.
void TransitPage(Frame& frame, const Transit& transit);

}  // namespace varnok::menu

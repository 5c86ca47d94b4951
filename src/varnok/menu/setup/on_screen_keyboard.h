// The soldier name page's keyboard for the pad and the mouse: forty keys in five rows.
#pragma once

#include <array>
#include <string_view>

namespace varnok::menu {

struct OnKey {
  enum Kind { kCharacter, kDelete, kCaps, kDone };

  std::string_view label;
  // Upper case for letters; 0 for the other kinds.
  char character;
  Kind kind;
  int row;
  // The first key unit that it covers, and how many.
  int column;
  int width;

  // In key units.
  float centre() const { return column + width / 2.0f; }
};

inline constexpr int kOnKeyRows = 5;
// Q, where the focus starts.
inline constexpr int kFirstFocus = 10;

const std::array<OnKey, 40>& OnKeys();

// The next key of the same row, from the last to the first: `step` is 1 or -1.
int KeyAcross(int focus, int step);
// The key of the row above (-1) or below (1), the rows wrapping, whose centre is nearest; the first
// such in order when two are as near.
int KeyUpDown(int focus, int step);

}  // namespace varnok::menu

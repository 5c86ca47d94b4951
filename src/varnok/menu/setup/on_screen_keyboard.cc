/*
 * Holds the table of keys and works out where the pad's focus goes on it. A focus is an index into
 * that table, and both moves take one and return another, keeping no state of their own. They do
 * not check the index, so callers must pass one from 0 to 39. Sideways moves count within a row;
 * moves up and down compare the keys' centres, because the wide keys do not line up with the
 * others.
 */
#include "varnok/menu/setup/on_screen_keyboard.h"

#include <cmath>
#include <limits>

namespace varnok::menu {
namespace {

constexpr OnKey Char(std::string_view label, int row, int column) {
  return {label, label[0], OnKey::kCharacter, row, column, 1};
}

// The keys of a row must stand together, since KeyAcross counts on from the first of them, and Q
// must stay at index 10 for kFirstFocus. Each row fills ten units: the last is 5 + 5.
constexpr std::array<OnKey, 40> kOnKeys{{
    Char("1", 0, 0),
    Char("2", 0, 1),
    Char("3", 0, 2),
    Char("4", 0, 3),
    Char("5", 0, 4),
    Char("6", 0, 5),
    Char("7", 0, 6),
    Char("8", 0, 7),
    Char("9", 0, 8),
    Char("0", 0, 9),
    Char("Q", 1, 0),
    Char("W", 1, 1),
    Char("E", 1, 2),
    Char("R", 1, 3),
    Char("T", 1, 4),
    Char("Y", 1, 5),
    Char("U", 1, 6),
    Char("I", 1, 7),
    Char("O", 1, 8),
    Char("P", 1, 9),
    Char("A", 2, 0),
    Char("S", 2, 1),
    Char("D", 2, 2),
    Char("F", 2, 3),
    Char("G", 2, 4),
    Char("H", 2, 5),
    Char("J", 2, 6),
    Char("K", 2, 7),
    Char("L", 2, 8),
    Char("_", 2, 9),
    Char("Z", 3, 0),
    Char("X", 3, 1),
    Char("C", 3, 2),
    Char("V", 3, 3),
    Char("B", 3, 4),
    Char("N", 3, 5),
    Char("M", 3, 6),
    {"DEL", 0, OnKey::kDelete, 3, 7, 3},
    {"CAPS", 0, OnKey::kCaps, 4, 0, 5},
    {"DONE", 0, OnKey::kDone, 4, 5, 5},
}};

}  // namespace

const std::array<OnKey, 40>& OnKeys() { return kOnKeys; }

int KeyAcross(int focus, int step) {
  const int row = kOnKeys[focus].row;
  int first = focus, count = 0;
  for (int i = 0; i < static_cast<int>(kOnKeys.size()); ++i) {
    if (kOnKeys[i].row != row) continue;
    if (count++ == 0) first = i;
  }
  // The second modulo turns a negative remainder round: from Q at 10 a step of -1 gives -1, then
  // 9, so P at 19.
  return first + ((focus - first + step) % count + count) % count;
}

int KeyUpDown(int focus, int step) {
  const int row = ((kOnKeys[focus].row + step) % kOnKeyRows + kOnKeyRows) % kOnKeyRows;
  const float centre = kOnKeys[focus].centre();
  int nearest = focus;
  float best = std::numeric_limits<float>::infinity();
  for (int i = 0; i < static_cast<int>(kOnKeys.size()); ++i) {
    const float distance = std::abs(kOnKeys[i].centre() - centre);
    // The >= keeps the first of two equals: up from DONE, centre 7.5, M at 6.5 and DEL at 8.5 are
    // both 1 away, and M wins.
    if (kOnKeys[i].row != row || distance >= best) continue;
    best = distance;
    nearest = i;
  }
  return nearest;
}

}  // namespace varnok::menu

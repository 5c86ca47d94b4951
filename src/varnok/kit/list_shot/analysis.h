// Turns a picture of one of the game's own two menu lists into a model of its rows and lettering.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace varnok::list_shot {

// Where a list lies, in fractions of the window's width and height.
struct Place {
  double left;
  double right;
  double top;
  double row_height;
  int rows;
};

// The main menu's list and the pause menu's.
inline constexpr std::array kPlaces{Place{0.3781, 0.6213, 0.4333, 0.0430625, 8},
                                    Place{0.086, 0.335, 0.3195, 0.042, 7}};

constexpr bool IsList(int list) { return list >= 0 && list < static_cast<int>(kPlaces.size()); }

// The same in a window's pixels.
struct Geometry {
  Geometry(const Place& place, int window_width, int window_height);

  int left;
  int top;
  int width;
  int height;
  int rows;
  int row_height;
  // Of the part of a row, near its right end, that has no lettering.
  int strip_width;
  int strip_left;
};

// Lengths are in captured pixels.
struct Model {
  // Where a letter lies in `ink`.
  struct Cut {
    int row;
    int start;
    int width;
    // Of its row's lettering, against the usual.
    int top;
  };

  Geometry geometry;
  int selected_row = 0;
  // How much lettering covers each pixel of the rows.
  std::vector<uint8_t> ink;
  // RGBA.
  std::vector<uint8_t> plain_strip;
  std::vector<uint8_t> selected_strip;
  std::map<char, Cut> letters;
  int indent = 0;
  int letter_gap = 0;
  int word_gap = 0;
  // As a fraction of the row's height.
  float text_centre = 0.5f;
};

// `window` is RGBA from the top row down. Empty when it is too small or does not show the list.
std::optional<Model> Analyse(int list, std::span<const uint8_t> window, int width, int height);

}  // namespace varnok::list_shot

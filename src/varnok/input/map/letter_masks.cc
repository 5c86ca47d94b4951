/*
 * Turns the text shapes into two coverage layers per letter at compile time. SlantedInk places
 * each row of a shape at a fractional column to make the letter lean, and Widened spreads that ink
 * by one texel to form the outline. MakeMasks must fill the ink first, as the outline is derived
 * from it.
 */
#include "varnok/input/map/letter_masks.h"

#include <algorithm>
#include <string_view>

namespace varnok {
namespace {

constexpr int kShapeWidth = 8;
constexpr int kShapeTop = 2;
constexpr float kShapeLeft = 4.75f;
// Texels to the left for each row down.
constexpr float kSlant = 0.15f;

// clang-format off
constexpr std::string_view kShapes[] = {
    "...##... ######.. ..#####. ######.. ######## ######## ..#####. ##....##",
    "..####.. #######. .####### #######. ######## ######## .####### ##....##",
    "..####.. ##...### ###...## ##...### ##...... ##...... ###...## ##....##",
    ".##..##. ##...### ##...... ##....## ##...... ##...... ##...... ##....##",
    ".##..##. #######. ##...... ##....## #######. #######. ##...... ########",
    ".##..##. #######. ##...... ##....## #######. #######. ##..#### ########",
    "######## ##...### ##...... ##....## ##...... ##...... ##..#### ##....##",
    "######## ##....## ##...... ##....## ##...... ##...... ##....## ##....##",
    "##....## ##...### ###...## ##...### ##...... ##...... ###...## ##....##",
    "##....## #######. .####### #######. ######## ##...... .####### ##....##",
    "##....## ######.. ..#####. ######.. ######## ##...... ..#####. ##....##",
};
// clang-format on

constexpr LetterMask::Layer SlantedInk(int letter) {
  LetterMask::Layer ink{};
  for (int row = 0; const std::string_view line : kShapes) {
    const float left = kShapeLeft - kSlant * row;
    const int first = static_cast<int>(left);
    // Splits each texel between two columns. Row 0 starts at 4.75, so column 4 gets 64 and column
    // 5 gets 191; by row 10 the start has moved to 3.25.
    const int spill = static_cast<int>((left - first) * 255);
    auto& texels = ink[kShapeTop + row++];
    for (int column = 0; column < kShapeWidth; ++column) {
      // Shapes are 8 wide with a space between, so letter 2 begins at character 18.
      if (line[letter * (kShapeWidth + 1) + column] != '#') continue;
      // Adjacent marks add up to exactly 255 in the texel they share, so the byte cannot overflow.
      texels[first + column] += 255 - spill;
      texels[first + column + 1] += spill;
    }
  }
  return ink;
}

constexpr LetterMask::Layer Widened(const LetterMask::Layer& ink) {
  LetterMask::Layer wide{};
  // Skipping the border keeps the neighbours in range and loses nothing, since the ink lies within
  // rows 2 to 12 and columns 3 to 12.
  for (int y = 1; y + 1 < LetterMask::kHeight; ++y) {
    for (int x = 1; x + 1 < LetterMask::kWidth; ++x) {
      for (const int row : {y - 1, y, y + 1}) {
        for (const int column : {x - 1, x, x + 1}) {
          wide[row][column] = std::max(wide[row][column], ink[y][x]);
        }
      }
    }
  }
  return wide;
}

constexpr std::array<LetterMask, kFlagLetters> MakeMasks() {
  std::array<LetterMask, kFlagLetters> masks{};
  for (int letter = 0; LetterMask & mask : masks) {
    mask.ink = SlantedInk(letter++);
    mask.outline = Widened(mask.ink);
  }
  return masks;
}

}  // namespace

constinit const std::array<LetterMask, kFlagLetters> kLetterMask = MakeMasks();

}  // namespace varnok

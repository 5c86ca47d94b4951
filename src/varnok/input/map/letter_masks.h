// The shapes of the letters on the flags.
#pragma once

#include <array>
#include <cstdint>

#include "varnok/input/map/icon_atlas.h"

namespace varnok {

struct LetterMask {
  static constexpr int kWidth = 16;
  static constexpr int kHeight = 14;
  // Coverage from 0 to 255, by row and column.
  using Layer = std::array<std::array<uint8_t, kWidth>, kHeight>;

  Layer ink{};
  // The ink, a texel wider on every side.
  Layer outline{};
};

extern const std::array<LetterMask, kFlagLetters> kLetterMask;

}  // namespace varnok

// The sheet of paper on which the game's start-up cards are printed.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "varnok/files/formats/picture.h"

namespace varnok::art {

inline constexpr size_t kPaperCardCount = 4;

struct CardPaper {
  int width = 0;
  int height = 0;
  // Red, green and blue, from 0 to 255, top row first.
  std::array<std::vector<float>, 3> planes;
  // How many pixels had print on every card and were made up from their surroundings.
  int filled = 0;
};

// Takes the print off. Empty unless there are four cards of one size.
std::optional<CardPaper> PaperFromCards(std::span<const Picture> cards);
// The picture laid over the paper, which is tinted and stretched to its size.
Picture PrintOnPaper(const CardPaper& paper, const Picture& print);
// The tinted paper alone.
Picture BlankPaper(const CardPaper& paper);

// Three rounds of a box blur, in a time that does not depend on the radius.
std::vector<float> BlurPlane(std::vector<float> plane, int width, int height, int radius);

}  // namespace varnok::art

/*
 * Recovers the blank sheet behind several prints and lays new pictures on it. PaperFromCards takes
 * the brightest value of each pixel over all cards, marks what is still dark as print and fills it
 * from the bare paper around it. The planes are kept untinted; PrintOnPaper and BlankPaper apply
 * the tint as they turn them into pictures. BlurPlane serves both the search for print and the
 * filling.
 */
#include "varnok/files/art/card_paper.h"

#include <algorithm>

#include "varnok/files/art/bilinear.h"

namespace varnok::art {
namespace {

using Plane = std::vector<float>;

constexpr std::array kTint{1.0f, 0.993f, 0.966f};
constexpr int kSurroundingsRadius = 6;
// Print is this much darker than its surroundings, and takes a rim with it.
constexpr float kInkContrast = 10;
constexpr int kInkRimRadius = 2;
// After the blur, a pixel's ink value is the weighted share of print around it. A lone dark pixel
// away from the edges reaches only (19/125)² = 0.023 at its own place, so it still counts as
// paper.
constexpr float kMostInkOnPaper = 0.05f;
// Below this share of bare paper the quotient in FillInPrint would rest on next to nothing, or
// divide by zero.
constexpr float kLeastPaperNearby = 0.01f;

// Along one row or column of `count` values that lie `stride` apart.
void BlurLine(const float* in, float* out, int count, size_t stride, int radius) {
  // Positions past either end repeat the edge value, so the window holds 2 * radius + 1 values
  // everywhere and the borders do not darken.
  const auto at = [&](int i) { return in[std::clamp(i, 0, count - 1) * stride]; };
  const float scale = 1.0f / (2 * radius + 1);
  // A double, because the sum is carried along the whole line and rounding errors would pile up in
  // a float.
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  for (int i = 0; i < count; ++i) {
    out[i * stride] = static_cast<float>(sum) * scale;
    // Slides the window on by one: with radius 2, going from 0 to 1 adds value 3 and drops value
    // -2, which is value 0 again. Values behind i are still read after out is written, so in and
    // out must not be the same buffer.
    sum += static_cast<double>(at(i + radius + 1)) - at(i - radius);
  }
}

// Where the cards differ, the brightest shows the paper.
Plane BrightestOf(std::span<const Picture> cards, int channel) {
  // Needs at least one card and the same size for all, which PaperFromCards checks beforehand.
  Plane plane(cards[0].pixels.size() / 4);
  for (const Picture& card : cards) {
    for (size_t i = 0; i < plane.size(); ++i) {
      plane[i] = std::max<float>(plane[i], card.pixels[4 * i + channel]);
    }
  }
  return plane;
}

// 1 on bare paper, 0 on and around print.
Plane FindBarePaper(const CardPaper& paper) {
  const auto& [red, green, blue] = paper.planes;
  Plane luminance(red.size()), ink(red.size()), bare(red.size());
  for (size_t i = 0; i < red.size(); ++i) luminance[i] = (red[i] + green[i] + blue[i]) / 3;
  const Plane surroundings = BlurPlane(luminance, paper.width, paper.height, kSurroundingsRadius);
  // The comparison is stored as 1 or 0: with surroundings of 200, a luminance of 189 is ink and
  // 190 is not.
  for (size_t i = 0; i < red.size(); ++i) ink[i] = luminance[i] < surroundings[i] - kInkContrast;
  ink = BlurPlane(std::move(ink), paper.width, paper.height, kInkRimRadius);
  // Exactly 0 or 1, which the comparisons with zero in FillInPrint rely on.
  for (size_t i = 0; i < red.size(); ++i) bare[i] = ink[i] <= kMostInkOnPaper;
  return bare;
}

// With the mean of the bare paper nearby, or of all of it when there is none nearby.
void FillInPrint(const Plane& bare, CardPaper& paper) {
  paper.filled = std::ranges::count(bare, 0.0f);
  // At least 1, so that a sheet without bare paper gives a mean of 0 and no division by zero.
  const size_t bare_count = std::max<size_t>(bare.size() - paper.filled, 1);
  // Blurring the mask along with the masked colours lets the print drop out of the mean: where a
  // quarter of the weight is bare paper of value 200, nearby is 50, weight is 0.25 and the
  // quotient is 200 again.
  const Plane weight = BlurPlane(bare, paper.width, paper.height, kSurroundingsRadius);
  for (Plane& plane : paper.planes) {
    Plane nearby(plane.size());
    double sum = 0;
    for (size_t i = 0; i < plane.size(); ++i) {
      nearby[i] = plane[i] * bare[i];
      sum += nearby[i];
    }
    nearby = BlurPlane(std::move(nearby), paper.width, paper.height, kSurroundingsRadius);
    const float mean = sum / bare_count;
    for (size_t i = 0; i < plane.size(); ++i) {
      if (bare[i] == 0) plane[i] = weight[i] > kLeastPaperNearby ? nearby[i] / weight[i] : mean;
    }
  }
}

}  // namespace

Plane BlurPlane(Plane plane, int width, int height, int radius) {
  Plane scratch(plane.size());
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < height; ++y) {
      // Rows go into scratch and columns come back into plane, so each round ends with its result
      // in plane and BlurLine never works in place.
      BlurLine(&plane[y * width], &scratch[y * width], width, 1, radius);
    }
    for (int x = 0; x < width; ++x) BlurLine(&scratch[x], &plane[x], height, width, radius);
  }
  return plane;
}

std::optional<CardPaper> PaperFromCards(std::span<const Picture> cards) {
  const auto differs = [&](const Picture& card) {
    return card.pixels.empty() || card.width != cards[0].width || card.height != cards[0].height;
  };
  if (cards.size() != kPaperCardCount || std::ranges::any_of(cards, differs)) return std::nullopt;
  CardPaper paper{cards[0].width, cards[0].height};
  for (int channel = 0; channel < 3; ++channel) paper.planes[channel] = BrightestOf(cards, channel);
  // The mask is finished before FillInPrint changes the planes that it was made from.
  FillInPrint(FindBarePaper(paper), paper);
  return paper;
}

Picture PrintOnPaper(const CardPaper& paper, const Picture& print) {
  Picture card = Picture::Blank(print.width, print.height);
  for (int y = 0; y < card.height; ++y) {
    const Tap row(y, card.height, 0, paper.height);
    for (int x = 0; x < card.width; ++x) {
      const Tap column(x, card.width, 0, paper.width);
      const float alpha = print.At(x, y)[Picture::kAlpha] / 255.0f;
      for (int channel = 0; channel < 3; ++channel) {
        const float below = SampleBilinear(
            column, row, [&](int u, int v) { return paper.planes[channel][v * paper.width + u]; });
        // Only the paper takes the tint. The print keeps its own colours and hides the paper fully
        // where its alpha is 255.
        card.At(x, y)[channel] =
            RoundToByte(below * kTint[channel] * (1 - alpha) + print.At(x, y)[channel] * alpha);
      }
    }
  }
  return card;
}

Picture BlankPaper(const CardPaper& paper) {
  Picture sheet = Picture::Blank(paper.width, paper.height);
  for (int channel = 0; channel < 3; ++channel) {
    const Plane& plane = paper.planes[channel];
    for (size_t i = 0; i < plane.size(); ++i) {
      sheet.pixels[4 * i + channel] = RoundToByte(plane[i] * kTint[channel]);
    }
  }
  return sheet;
}

}  // namespace varnok::art

/*
 * Makes the icons from geometry instead of image files. Rasterize puts a grid of points in each
 * texel to a shape's test and stores the share that lies inside as 0 to 255, which gives soft
 * edges. Each icon is made at its first request and then kept, so the references stay valid.
 */
#include "varnok/menu/widgets/icon_masks.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace varnok::menu {
namespace {

// Along each side of a texel.
constexpr int kSamples = 4;

float Distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool InSpeechBubble(ImVec2 point) {
  const bool in_dot = std::ranges::any_of(std::array{18.0f, 32.0f, 46.0f}, [&](float x) {
    return Distance(point, {x, 27}) < 4.5f;
  });
  // Being within 12 of the inner rectangle makes a larger one with round corners, from 3 to 61
  // across and from 7 to 47 down.
  const bool in_body = Distance(point, ImClamp(point, {15, 19}, {49, 35})) < 12;
  // The dots are cut out of the body alone; the tail is joined on afterwards.
  return (in_body && !in_dot) || ImTriangleContainsPoint({16, 44}, {34, 44}, {13, 60}, point);
}

bool InPlaySymbol(ImVec2 point) {
  // A ring between 25 and 30 from the centre.
  const bool in_ring = std::abs(Distance(point, {32, 32}) - 27.5f) < 2.5f;
  return in_ring || ImTriangleContainsPoint({24, 17}, {49, 32}, {24, 47}, point);
}

IconMask Rasterize(bool (*inside)(ImVec2)) {
  IconMask mask;
  for (size_t texel = 0; texel < mask.size(); ++texel) {
    const ImVec2 corner(texel % kIconSize, texel / kIconSize);
    int covered = 0;
    for (int i = 0; i < kSamples * kSamples; ++i) {
      // With four samples to a side they lie at 0.125, 0.375, 0.625 and 0.875 of the texel.
      covered += inside(corner + ImVec2(i % kSamples + 0.5f, i / kSamples + 0.5f) / kSamples);
    }
    // Whole numbers, rounded down: 8 of 16 samples give 127, all 16 give 255.
    mask[texel] = covered * 255 / (kSamples * kSamples);
  }
  return mask;
}

}  // namespace

const IconMask& SpeechBubbleIcon() {
  static const IconMask mask = Rasterize(InSpeechBubble);
  return mask;
}

const IconMask& PlayIcon() {
  static const IconMask mask = Rasterize(InPlaySymbol);
  return mask;
}

}  // namespace varnok::menu

/*
 * Maps a HUD draw's guest pixels to a target whose axes may be scaled differently. PlaceInBox
 * gives both axes the smaller scale, so that shapes keep their proportions, and shares out the
 * space left over. ApplyPlayerScale then adjusts that mapping, so it has to come second.
 */
#include "prismark/draw/hud/hud_placement.h"

#include <algorithm>

namespace prismark {
namespace {

using Mode = HudPlacement::Mode;

// Pins one side to the target's edge and leaves the other where a centred box would have it. With
// width 1280, scale_x 2 and scale 1.5, a left element over guest pixels 0..320 ends at 320 * 1.5 +
// 320 = 800, so its scale becomes 2.5.
void StretchToEdge(const HudPlacement& placement, const HudTarget& target, AxisMapping& x) {
  const double first = std::max(0.0, (placement.clip.x0 + 1) / 2 * target.width);
  const double last = std::min(target.width, (placement.clip.x1 + 1) / 2 * target.width);
  // Guards the division below against an element that is off the screen or next to nothing wide.
  if (last - first <= 0.5) return;
  const AxisMapping centred{x.scale, target.width * (target.scale_x - x.scale) / 2};
  const bool to_left = placement.mode == Mode::kLeftEdge;
  const double left = to_left ? 0 : centred(first);
  const double right = to_left ? centred(last) : target.width * target.scale_x;
  x.scale = (right - left) / (last - first);
  x.offset = left - first * x.scale;
}

void ScaleAbout(double guest_pivot, double factor, AxisMapping& axis) {
  // The pivot stays where it was. The offset needs the old scale, so it is changed first.
  axis.offset += (1 - factor) * guest_pivot * axis.scale;
  axis.scale *= factor;
}

}  // namespace

PixelMapping PlaceInBox(const HudPlacement& placement, const HudTarget& target) {
  if (placement.mode == Mode::kStretched || target.scale_x == target.scale_y) return target.plain();
  // How far across the room that the box leaves it is pushed.
  double across = placement.side, down = 0.5;
  if (placement.mode == Mode::kWorldMarker) {
    across = placement.marker_x >= 0 ? placement.marker_x / kHudLayoutWidth
                                     : (placement.clip.centre_x() + 1) / 2;
    down = (1 - placement.clip.centre_y()) / 2;
  }
  const double scale = std::min(target.scale_x, target.scale_y);
  // With width 1280, scale_x 2 and scale 1.5 there are 640 pixels to spare: side 0 gets offset 0,
  // the middle 320 and side 1 all 640.
  PixelMapping mapping{{scale, across * target.width * (target.scale_x - scale)},
                       {scale, down * target.height * (target.scale_y - scale)}};
  if (placement.mode == Mode::kLeftEdge || placement.mode == Mode::kRightEdge) {
    StretchToEdge(placement, target, mapping.x);
  }
  return mapping;
}

void ApplyPlayerScale(const HudPlacement& placement, const HudSettings& settings,
                      const HudTarget& target, PixelMapping& mapping) {
  constexpr float kSmallestFactor = 0.1f;
  if (placement.mode != Mode::kPlain) return;
  const float across = settings.hud_edges ? placement.side : placement.anchor_h;
  // A plain element at the bottom left takes the minimap's factor.
  const bool is_minimap = across == 0 && placement.anchor_v == 1;
  const float factor = is_minimap ? settings.minimap_scale : settings.hud_scale;
  // The negation also turns away NaN, and the mapping then stays as it was.
  if (!(factor > kSmallestFactor)) return;
  ScaleAbout(across * target.width, factor, mapping.x);
  ScaleAbout(placement.anchor_v * target.height, factor, mapping.y);
}

}  // namespace prismark

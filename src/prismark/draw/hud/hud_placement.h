// Keeps the HUD, which is laid out for 16:9, in shape on a target that is scaled unevenly.
#pragma once

#include "prismark/draw/hud/hud_geometry.h"
#include "prismark/draw/hud/hud_settings.h"
#include "prismark/draw/state/pixel_mapping.h"

namespace prismark {

// The size of the game's HUD layout in pixels.
inline constexpr double kHudLayoutWidth = 1280;
inline constexpr double kHudLayoutHeight = 720;

// Which part of the HUD a draw belongs to.
struct HudPlacement {
  enum class Mode : int32_t {
    kPlain,      // Placed by `side`.
    kStretched,  // Like the 3D view.
    kLeftEdge,   // Reaches from that edge to where it ends in a centred HUD.
    kRightEdge,
    kOversize,     // Drawn stretched, and again in shape over that.
    kWorldMarker,  // Stays over its point of the stretched view.
  };

  Mode mode = Mode::kPlain;
  float side = 0.5f;  // 0 the left edge, 1 the right.
  Extent clip;
  // In layout pixels: the game's marker that this one stands for; negative for none.
  double marker_x = -1;
  // What the player's scale holds in place: 0 top or left, 1 bottom or right.
  float anchor_v = 0.5f;
  float anchor_h = 0.5f;
};

// In guest pixels, with the host pixels for each.
struct HudTarget {
  double width, height;
  double scale_x, scale_y;

  PixelMapping plain() const { return {{scale_x}, {scale_y}}; }
};

// The element at a uniform scale, where it belongs.
PixelMapping PlaceInBox(const HudPlacement& placement, const HudTarget& target);

// Resizes a plain element as the player wants it.
void ApplyPlayerScale(const HudPlacement& placement, const HudSettings& settings,
                      const HudTarget& target, PixelMapping& mapping);

}  // namespace prismark

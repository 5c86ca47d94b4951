#pragma once

namespace prismark {

struct HudSettings {
  // The draw belongs to the 2D layer that follows the scene's composite.
  bool hud_2d_after_composite = false;
  // The draw keeps the game's aspect on a target that is scaled unevenly.
  bool hud_aspect_box = false;
  // Where that box lies for a draw that is not classified: 0 left, 1 right.
  float hud_side_default = 0.5f;
  // The HUD's left and right thirds go to the screen's edges.
  bool hud_edges = false;
  bool hud_debug = false;
  float hud_scale = 1;
  // For the bottom-left group, in place of `hud_scale`.
  float minimap_scale = 1;

  bool scaled() const { return hud_scale != 1 || minimap_scale != 1; }
};

}  // namespace prismark

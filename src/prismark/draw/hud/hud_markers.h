#pragma once

#include <vector>

namespace prismark {

// The places of the markers that stand over points of the world, in pixels of the 1280 x 720
// layout. The game's hooks note them in order with its draws, so a marker counts for the HUD draws
// of the frame that noted it and of the next one, however far the renderer runs behind the game.
// Renderer thread only.
class HudMarkers {
 public:
  // A frame keeps at most this many.
  static constexpr size_t kMostAFrame = 1024;

  void Note(float x, float y);
  // Whether a marker lies within the radius; `marker_x`, when given, receives the nearest one's x.
  // Of two at the same distance the later one wins.
  bool Near(double x, double y, double radius, double* marker_x) const;
  // The frame's markers become the last frame's.
  void EndFrame();

 private:
  struct Marker {
    float x, y;
  };

  std::vector<Marker> this_frame_, last_frame_;
};

}  // namespace prismark

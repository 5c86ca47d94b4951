/*
 * Holds the marker places of two frames: Note fills the current list, Near searches both, and
 * EndFrame shifts them. Without EndFrame once a frame, old markers would linger and the full list
 * would turn new ones away.
 */
#include "prismark/draw/hud/hud_markers.h"

#include <cmath>

namespace prismark {

void HudMarkers::Note(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y) || this_frame_.size() == kMostAFrame) return;
  this_frame_.push_back({x, y});
}

bool HudMarkers::Near(double x, double y, double radius, double* marker_x) const {
  // Shrinks to the best distance found, so each further match must be at least as near.
  double nearest = radius * radius;
  bool found = false;
  for (const std::vector<Marker>* frame : {&last_frame_, &this_frame_}) {
    for (const Marker& marker : *frame) {
      const double distance = (marker.x - x) * (marker.x - x) + (marker.y - y) * (marker.y - y);
      if (!(distance <= nearest)) continue;
      nearest = distance;
      found = true;
      if (marker_x) *marker_x = marker.x;
    }
  }
  return found;
}

void HudMarkers::EndFrame() {
  // Swapping keeps both vectors' storage, so steady frames allocate nothing.
  last_frame_.swap(this_frame_);
  this_frame_.clear();
}

}  // namespace prismark

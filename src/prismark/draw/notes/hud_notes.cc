/*
 * Keeps recent HUD marker places in one list that threads share under a mutex. `RecordHudMarker`
 * drops expired places before it adds one, and `NearHudMarker` searches the list without changing
 * it, skipping what has expired since.
 */
#include "prismark/draw/notes/hud_notes.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "qor/base/clock.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr auto kMarkerLife = 200ms;
constexpr size_t kMostMarkers = 1024;

struct HudMarker {
  float x, y;
  Clock::time_point noted_at;

  bool ExpiredAt(Clock::time_point now) const { return now - noted_at > kMarkerLife; }
};

std::mutex g_hud_markers_mutex;
// Never destroyed: guest threads outlive `main`.
auto& g_hud_markers = *new std::vector<HudMarker>;

}  // namespace

void RecordHudMarker(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(g_hud_markers_mutex);
  std::erase_if(g_hud_markers, [now](const HudMarker& marker) { return marker.ExpiredAt(now); });
  // Expired entries went first, so they do not use up the cap; a new marker beyond it is dropped.
  if (g_hud_markers.size() < kMostMarkers) g_hud_markers.push_back({x, y, now});
}

bool NearHudMarker(double x, double y, double radius, double* marker_x) {
  const Clock::time_point now = Clock::now();
  double nearest = radius * radius;
  bool found = false;
  std::lock_guard lock(g_hud_markers_mutex);
  for (const HudMarker& marker : g_hud_markers) {
    const double distance = (marker.x - x) * (marker.x - x) + (marker.y - y) * (marker.y - y);
    // The bound starts at the squared radius and shrinks with each hit: with radius 10 and markers
    // 8 and then 6 away it goes 100, 64, 36.
    if (marker.ExpiredAt(now) || !(distance <= nearest)) continue;
    nearest = distance;
    found = true;
    if (marker_x) *marker_x = marker.x;
  }
  return found;
}

}  // namespace prismark

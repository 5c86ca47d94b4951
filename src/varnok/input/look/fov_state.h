// What the camera's projection hook last saw of the field of view, for the mouse's speed while
// zoomed. Written on the guest thread that sets the projection, read on others.
#pragma once

#include <atomic>

namespace varnok {

// The game's own vertical field of view of the main view, in radians; 0 before it was seen.
inline constinit std::atomic<double> g_game_fov{0};
// The weapon's field of view now and its own unzoomed one, in degrees; 0 before they were seen.
inline constinit std::atomic<double> g_fov_now_deg{0};
inline constinit std::atomic<double> g_fov_own_deg{0};

}  // namespace varnok

// What the camera and weapon hooks last saw of the field of view and the first-person view, for
// the mouse's speed while zoomed and the view smoothing. Written on the guest threads that set the
// projection and the weapon view, read on others.
#pragma once

#include <atomic>
#include <cstdint>

namespace varnok {

// The field of view that the game asked the main camera for, before widening, in radians; 0
// before it was seen.
inline constinit std::atomic<double> g_game_fov{0};
// The weapon's field of view now and its own unzoomed one, in degrees; 0 before they were seen.
inline constinit std::atomic<double> g_fov_now_deg{0};
inline constinit std::atomic<double> g_fov_own_deg{0};
// Whether the first-person weapon view was last found active, and when (steady-clock
// nanoseconds, 0 for never).
inline constinit std::atomic<int32_t> g_first_person{0};
inline constinit std::atomic<int64_t> g_first_person_at{0};
// The seat as the pad read last found it.
inline constinit std::atomic<bool> g_seated{false};

// The local soldier sat in a vehicle at the last pad read.
inline bool LocalSeatedNow() { return g_seated.load(std::memory_order_relaxed); }

}  // namespace varnok

// The one record that the mouse look's two paths and the camera and aim hooks share: the mouse
// motion gathered, what the camera hook last found and wrote, and the soldier it belongs to. Every
// field is under the mutex, which is never held while guest code runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "qor/base/clock.h"

namespace qor::ui {
class Window;
}

namespace varnok {

using LookClock = qor::Clock;
using LookTime = LookClock::time_point;

inline constexpr std::chrono::milliseconds kCameraLife{250};
// 0.066 degrees a count at sensitivity 1.
inline constexpr double kTurnPerCount = 0.0011519173063162574;
inline constexpr size_t kMostPadMoves = 4096;

struct PadMove {
  LookTime at;
  double x = 0;
  double y = 0;
};

struct LookState {
  std::mutex mutex;
  qor::ui::Window* window = nullptr;

  // Since the last presented frame, in counts.
  double frame_x = 0;
  double frame_y = 0;
  LookTime last_motion{};
  // The right stick was pushed while the mouse lay still.
  LookTime last_stick{};
  // Oldest first.
  std::deque<PadMove> history;
  // The pad path drives a seat with the mouse.
  bool seat_drive = false;

  // The weapon's view is narrower than its own, which is in radians.
  bool zoomed = false;
  double own_fov = 0;

  // Guest addresses, 0 for none.
  uint32_t camera = 0;
  uint32_t mover = 0;
  uint32_t soldier = 0;

  uint64_t frame_count = 0;
  uint64_t prepared_frame = UINT64_MAX;
  uint64_t on_foot_frame = INT64_MAX;
  LookTime camera_time{};
  LookTime camera_frame_time{};
  LookTime frame_time{};
  bool frame_seen = false;

  // The mouse's turn since the last camera update, the game's own rate at that update, and what
  // the next update will apply.
  double yaw_total = 0;
  double pitch_total = 0;
  double yaw_rate = 0;
  double pitch_rate = 0;
  double pending_yaw = 0;
  double pending_pitch = 0;
  double pitch_low = -1.5;
  double pitch_high = 1.5;
  double zoom_factor = 1;
  double pitch_base = 0;

  // What the last camera update wrote, and what it found.
  double written_yaw = 0;
  double written_pitch = 0;
  bool written = false;
  bool update_open = false;
  uint32_t yaw_before = 0;
  uint32_t pitch_before = 0;
  double yaw_delta = 0;
  double pitch_delta = 0;

  bool menu_active = false;

  void ClearTurn() {
    yaw_total = pitch_total = yaw_rate = pitch_rate = pending_yaw = pending_pitch = 0;
  }
  bool IsCameraFresh(LookTime now) const {
    return camera != 0 && camera_time != LookTime{} && now - camera_time < kCameraLife;
  }
  // The soldier's aim on foot ran within the last `frames` presented frames.
  bool WasOnFoot(uint64_t frames) const {
    return soldier != 0 && frame_count - on_foot_frame < frames;
  }
};

// Lives as long as the process.
LookState& Look();

// The mouse belongs to the game and turns it. Any thread, without the look mutex.
bool MouseInUse();
// What a count is worth against the window's DPI. Under the look mutex.
double WindowScale(const LookState& look);

double Wrapped(double angle);
double KeptPositive(double angle);

}  // namespace varnok

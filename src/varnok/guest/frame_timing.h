// The arithmetic of frame pacing and measuring. The owner supplies the time and any lock.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "qor/base/clock.h"

namespace varnok {

class FrameLimiter {
 public:
  // When a frame that is ready `now` may be presented. Deadlines lie a period apart, so that the
  // errors of sleeping do not add up; a late frame starts them afresh, so that no burst follows.
  qor::Clock::time_point NextDeadline(qor::Clock::time_point now, double max_fps);
  // Sleeps until the next deadline. It keeps real time, even while qor::Clock is stopped.
  void Wait(double max_fps);

 private:
  qor::Clock::time_point deadline_;
};

class FrameStatistics {
 public:
  // Returns the time since the frame before.
  std::optional<qor::Clock::duration> NoteFrame(qor::Clock::time_point now);

  // 0 until the first window has closed.
  double fps() const { return fps_; }
  // In milliseconds, oldest first. Returns their number.
  size_t CopyRecent(std::span<float> times) const;

 private:
  std::optional<qor::Clock::time_point> last_frame_;
  qor::Clock::time_point window_start_;
  int window_frames_ = 0;
  double fps_ = 0;
  std::array<float, 256> ring_{};
  size_t recorded_ = 0;
};

// Tells a limit from a slow machine: under a limit nearly every frame takes the same time and waits
// for a good part of it in the present.
class FrameCapMeter {
 public:
  void NoteFrame(qor::Clock::duration interval, qor::Clock::duration held);
  // What the last full run of frames showed; 0 for no limit.
  int cap() const { return cap_; }

 private:
  struct Frame {
    double seconds;
    bool was_held;
  };

  std::array<Frame, 120> frames_{};
  size_t count_ = 0;
  int cap_ = 0;
};

}  // namespace varnok

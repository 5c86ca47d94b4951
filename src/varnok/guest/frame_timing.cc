#include "varnok/guest/frame_timing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <utility>

namespace varnok {

using qor::Clock;

Clock::time_point FrameLimiter::NextDeadline(Clock::time_point now, double max_fps) {
  if (!(max_fps > 0)) return deadline_ = now;
  const std::chrono::duration<double> period(1 / std::max(max_fps, 1.0));
  return deadline_ = std::max(deadline_ + std::chrono::round<Clock::duration>(period), now);
}

void FrameLimiter::Wait(double max_fps) {
  const auto now = std::chrono::steady_clock::now();
  const auto deadline = NextDeadline(now, max_fps);
  if (deadline == now) return;
  const auto nanoseconds = std::chrono::nanoseconds(deadline.time_since_epoch()).count();
  const timespec time{nanoseconds / std::nano::den, nanoseconds % std::nano::den};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &time, nullptr) == EINTR) {
  }
}

std::optional<Clock::duration> FrameStatistics::NoteFrame(Clock::time_point now) {
  const auto before = std::exchange(last_frame_, now);
  if (!before) {
    window_start_ = now;
    return std::nullopt;
  }
  ring_[recorded_++ % ring_.size()] = 1000 * qor::ToSeconds(now - *before);
  ++window_frames_;
  if (const double seconds = qor::ToSeconds(now - window_start_); seconds >= 1) {
    fps_ = std::exchange(window_frames_, 0) / seconds;
    window_start_ = now;
  }
  return now - *before;
}

size_t FrameStatistics::CopyRecent(std::span<float> times) const {
  const size_t count = std::min({times.size(), ring_.size(), recorded_});
  for (size_t i = 0; i < count; ++i) times[i] = ring_[(recorded_ - count + i) % ring_.size()];
  return count;
}

void FrameCapMeter::NoteFrame(Clock::duration interval, Clock::duration held) {
  frames_[count_++] = {qor::ToSeconds(interval), held * 4 > interval};
  if (count_ < frames_.size()) return;
  count_ = 0;
  const auto middle = frames_.begin() + frames_.size() / 2;
  std::ranges::nth_element(frames_, middle, {}, &Frame::seconds);
  const double typical = middle->seconds;
  const size_t limited = std::ranges::count_if(frames_, [&](const Frame& frame) {
    return frame.was_held && std::abs(frame.seconds - typical) < 0.05 * typical;
  });
  cap_ = limited * 10 >= frames_.size() * 9 ? std::lround(1 / typical) : 0;
}

}  // namespace varnok

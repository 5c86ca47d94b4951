#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace qor::graphics::vulkan {

// With QOR_DEV_VK_FRAME_TIMES=1, logs every five seconds how long frames waited for the GPU.
class FrameTimes {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  FrameTimes();

  // A frame wanted to open at `start` and could at `opened`.
  void NoteFrame(Time start, Time opened);

 private:
  using Milliseconds = std::chrono::duration<double, std::milli>;

  const bool enabled_;
  std::optional<Time> last_start_;
  Time report_time_;
  struct Sums {
    uint32_t frames = 0;
    Milliseconds waits{};
    Milliseconds longest_wait{};
    Milliseconds frame_to_frame{};
  } sums_;
};

}  // namespace qor::graphics::vulkan

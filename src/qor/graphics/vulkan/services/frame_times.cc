/*
 * Adds up how long frames waited to open and how far apart they started, and logs the averages at
 * intervals.
 */
#include "qor/graphics/vulkan/services/frame_times.h"

#include <algorithm>

#include "qor/base/environment.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

// Only the first character counts, so "10" also turns it on; an unset variable reads as empty and
// leaves it off.
FrameTimes::FrameTimes()
    : enabled_(GetEnv("QOR_DEV_VK_FRAME_TIMES").value_or("").starts_with('1')) {}

void FrameTimes::NoteFrame(Time start, Time opened) {
  constexpr std::chrono::seconds kReportInterval{5};
  if (!enabled_) return;
  if (last_start_) {
    sums_.frame_to_frame += start - *last_start_;
    ++sums_.frames;
  } else {
    report_time_ = start;
  }
  last_start_ = start;
  const Milliseconds wait = opened - start;
  sums_.waits += wait;
  sums_.longest_wait = std::max(sums_.longest_wait, wait);
  // The first call always returns here, which keeps its zero frame count out of the divisions.
  if (start - report_time_ < kReportInterval) return;

  QOR_GPU_LOG_INFO(
      "Vulkan frame times: {} frames, start waited for the GPU {:.2f} ms each (longest {:.2f}), "
      "frame to frame {:.2f} ms",
      sums_.frames, sums_.waits.count() / sums_.frames, sums_.longest_wait.count(),
      sums_.frame_to_frame.count() / sums_.frames);
  sums_ = {};
  report_time_ = start;
}

}  // namespace qor::graphics::vulkan

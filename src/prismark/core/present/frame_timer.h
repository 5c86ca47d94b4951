#pragma once

#include "prismark/gfx/gpu_timer.h"
#include "qor/logging/log.h"

namespace prismark {

// Measures the GPU's time from each present to the next. Renderer thread only.
class FrameTimer {
 public:
  // At each frame end. Frames above `long_ms` are logged, unless that is 0.
  void SetFrame(uint32_t frame, double long_ms) {
    next_frame_ = frame + 1;
    long_ms_ = long_ms;
  }

  void Begin(gfx::Context* context) {
    const auto earlier = timer_.Begin(context, next_frame_);
    if (earlier && long_ms_ > 0 && earlier->ms > long_ms_) {
      QOR_LOG_INFO("[prismark] GPU long frame: after frame {}: {:.1f} ms of GPU work", earlier->tag,
                   earlier->ms);
    }
  }
  void End(gfx::Context* context) { timer_.End(context); }

  gfx::GpuTimer::Totals TakeTotals() { return timer_.TakeTotals(); }

 private:
  gfx::GpuTimer timer_{"Prismark frame time", 32};
  // The frame whose end follows the present that has just been made.
  uint32_t next_frame_ = 0;
  double long_ms_ = 0;
};

}  // namespace prismark

#pragma once

#include <utility>

#include "prismark/draw/timing.h"

namespace prismark {

class RendererTime;

// Where the renderer's time has gone since the last frame end, in milliseconds.
struct FrameTimes {
  using Phase = double FrameTimes::*;

  double draws = 0, clears = 0, effects = 0, resolves = 0, present = 0, other = 0;
  // Parts of `present`.
  double gpu_wait = 0, swap_chain = 0, submit = 0;

  double busy() const { return draws + clears + effects + resolves + present + other - gpu_wait; }
};

// Adds its lifetime to a phase, less that of the scopes that are opened inside it.
class RendererTime {
 public:
  RendererTime(FrameTimes& times, FrameTimes::Phase phase)
      : total_(times.*phase), outer_(std::exchange(innermost_, this)) {}
  RendererTime(const RendererTime&) = delete;
  RendererTime& operator=(const RendererTime&) = delete;

  ~RendererTime() {
    const double elapsed = stopwatch_.milliseconds();
    total_ += elapsed;
    if (outer_) outer_->total_ -= elapsed;
    innermost_ = outer_;
  }

 private:
  static inline thread_local RendererTime* innermost_ = nullptr;

  double& total_;
  RendererTime* const outer_;
  const Stopwatch stopwatch_;
};

}  // namespace prismark

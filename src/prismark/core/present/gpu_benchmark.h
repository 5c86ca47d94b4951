#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "prismark/gfx/pass.h"
#include "qor/base/clock.h"

namespace prismark {

// When the benchmark has measured enough, and how long its rounds are. A round is some dispatches
// that bring the GPU up to speed, then the measured ones.
class BenchmarkRounds {
 public:
  static constexpr int32_t kMeasuredDispatches = 4;

  // One of these at each present. True ends the benchmark.
  bool OnResult(double milliseconds, qor::Clock::duration since_start);
  bool OnNoResult();

  // Of the next round, in all.
  int32_t dispatches() const { return dispatches_; }
  // -1 without a result.
  double best_ms() const { return best_ms_; }

 private:
  int32_t dispatches_ = 10;
  int32_t results_ = 0;
  int32_t misses_ = 0;
  double best_ms_ = -1;
};

// Times a fixed compute load, once a run, so that the menu can suggest settings.
class GpuBenchmark {
 public:
  // Any thread. The result is -1 when nothing could be measured.
  void Request() { requested_ = true; }
  std::optional<double> result() const {
    return finished_ ? std::optional(result_ms_) : std::nullopt;
  }

  // Renderer thread, before each present.
  void Step(gfx::Context* context);

 private:
  struct Load {
    gfx::ComputePass pass;
    gfx::Ref<gfx::Query> query;
    qor::Clock::time_point start = qor::Clock::now();
  };

  bool CreateLoad(gfx::RenderDevice* device);
  void Dispatch(gfx::Context* context);
  void Finish(double milliseconds);

  std::atomic<bool> requested_ = false;
  std::atomic<bool> finished_ = false;
  double result_ms_ = -1;
  std::optional<Load> load_;
  BenchmarkRounds rounds_;
};

}  // namespace prismark

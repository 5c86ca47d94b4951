#pragma once

#include <optional>
#include <string>
#include <vector>

#include "prismark/gfx/context.h"

namespace prismark::gfx {

// Times one stretch of GPU work a frame without ever waiting: a ring of duration queries, each
// read when its turn comes round again. Renderer thread only.
class GpuTimer {
 public:
  struct Totals {
    uint32_t measured = 0;
    uint32_t missed = 0;  // Results that had not arrived in time.
    double sum_ms = 0;
    double longest_ms = 0;

    double average_ms() const { return measured ? sum_ms / measured : 0; }
  };
  struct Reading {
    uint64_t tag;  // As given to the `Begin` of that measurement.
    double ms;
  };

  static constexpr uint32_t kReportInterval = 600;

  explicit GpuTimer(std::string name, uint32_t ring_size = 4)
      : name_(std::move(name)), ring_(ring_size) {}

  // Makes the queries at first use. Returns the earlier measurement that this one displaces.
  // Does nothing while a measurement is running or the timer is unavailable.
  std::optional<Reading> Begin(Context* context, uint64_t tag = 0);
  // Does nothing unless a measurement is running.
  void End(Context* context);

  // True once a `Begin` has found that the device cannot measure durations.
  bool unavailable() const { return unavailable_; }
  bool running() const { return running_; }

  // Both start the totals afresh; the second only once `kReportInterval` results are in.
  Totals TakeTotals();
  std::optional<Totals> TakeReport();

 private:
  struct Slot {
    Ref<Query> query;
    std::optional<uint64_t> pending_tag;
  };

  bool MakeQueries(RenderDevice* device);
  std::optional<Reading> Collect(Slot& slot);

  std::string name_;
  std::vector<Slot> ring_;
  size_t position_ = 0;
  bool running_ = false;
  bool unavailable_ = false;
  Totals totals_;
};

}  // namespace prismark::gfx

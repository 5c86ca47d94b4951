/*
 * Measures GPU durations with a ring of queries. `Begin` first collects the old result in the
 * current slot and then reuses its query, and `End` moves on to the next slot. With 4 slots the
 * fifth `Begin` therefore returns the first measurement, and results also add up in `totals_`
 * until taken.
 */
#include "prismark/gfx/gpu_timer.h"

#include <algorithm>

namespace prismark::gfx {

// Stops at the first query that cannot be made. `Begin` then marks the timer unavailable for good.
bool GpuTimer::MakeQueries(RenderDevice* device) {
  return device->features().duration_queries && std::ranges::all_of(ring_, [&](Slot& slot) {
           slot.query = device->CreateQuery(name_, QueryType::kDuration);
           return slot.query != nullptr;
         });
}

std::optional<GpuTimer::Reading> GpuTimer::Collect(Slot& slot) {
  // Clearing the tag first means a late result counts once as missed and is not asked for again.
  const auto tag = std::exchange(slot.pending_tag, std::nullopt);
  if (!tag) return std::nullopt;
  const auto ms = slot.query->GetMilliseconds();
  if (!ms) {
    ++totals_.missed;
    return std::nullopt;
  }
  ++totals_.measured;
  totals_.sum_ms += *ms;
  totals_.longest_ms = std::max(totals_.longest_ms, *ms);
  return Reading{*tag, *ms};
}

std::optional<GpuTimer::Reading> GpuTimer::Begin(Context* context, uint64_t tag) {
  Slot& slot = ring_[position_];
  if (!unavailable_ && !slot.query) unavailable_ = !MakeQueries(context->device());
  if (unavailable_ || running_) return std::nullopt;
  // Must come before `BeginQuery`, which starts the same query anew.
  const auto earlier = Collect(slot);
  context->BeginQuery(slot.query);
  slot.pending_tag = tag;
  running_ = true;
  return earlier;
}

void GpuTimer::End(Context* context) {
  if (!std::exchange(running_, false)) return;
  context->EndQuery(ring_[position_].query);
  position_ = (position_ + 1) % ring_.size();
}

GpuTimer::Totals GpuTimer::TakeTotals() { return std::exchange(totals_, {}); }

std::optional<GpuTimer::Totals> GpuTimer::TakeReport() {
  if (totals_.measured < kReportInterval) return std::nullopt;
  return TakeTotals();
}

}  // namespace prismark::gfx

/*
 * Reads back GPU measurements and fence values by comparing submission numbers with the queue's
 * progress. Queries and fence reads poll without blocking; only Fence::Wait can block.
 */
#include "prismark/gfx/query.h"

#include <algorithm>

#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {

Query::~Query() { ReleaseSlots(); }

uint32_t Query::AddSlot() { return slots_.emplace_back(backend().query_slots(type_).Acquire()); }

void Query::ReleaseSlots() {
  for (const uint32_t slot : slots_) backend().query_slots(type_).Release(slot);
  slots_.clear();
}

bool Query::Finished() const {
  Queue& queue = backend().queue();
  // Poll is called only when the progress already known is not enough.
  return !open_ && !slots_.empty() &&
         (end_submission_ <= queue.completed() || end_submission_ <= queue.Poll());
}

std::optional<uint64_t> Query::GetSamples() {
  if (type_ != QueryType::kOcclusion || !Finished()) return std::nullopt;
  uint64_t samples = 0;
  for (const uint32_t slot : slots_) {
    const auto part = backend().query_slots(type_).Read(slot);
    // A partial sum would pass for a real count, so one unreadable slot voids the result.
    if (!part) return std::nullopt;
    samples += *part;
  }
  return samples;
}

std::optional<double> Query::GetMilliseconds() {
  if (type_ != QueryType::kDuration || !Finished()) return std::nullopt;
  const auto begin = backend().query_slots(type_).Read(slots_.front());
  const auto end = backend().query_slots(type_).Read(slots_.back());
  if (!begin || !end) return std::nullopt;
  // The mask keeps the difference right when the counter wraps: with 8 bits, 250 to 4 gives 10
  // ticks. The period is in nanoseconds.
  const uint64_t ticks = (*end - *begin) & backend().timestamp_mask();
  return static_cast<double>(ticks) * backend().limits().timestampPeriod / 1e6;
}

uint64_t Fence::GetCompletedValue() {
  Queue& queue = backend().queue();
  if (!pending_.empty()) queue.Poll();
  for (; !pending_.empty() && pending_.front().submission <= queue.completed();
       pending_.PopFront()) {
    // The maximum keeps the counter from falling when 3 is signalled after 5.
    completed_ = std::max(completed_, pending_.front().value);
  }
  return completed_;
}

void Fence::Wait(uint64_t value) {
  if (GetCompletedValue() >= value) return;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const Signal& signal = pending_[i];
    if (signal.value < value) continue;
    Queue& queue = backend().queue();
    // An unflushed submission might never finish, so it is not waited for.
    if (signal.submission < queue.next()) queue.Wait(signal.submission);
    return;
  }
}

}  // namespace prismark::gfx

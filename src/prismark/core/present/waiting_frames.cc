/*
 * Holds composed frames, oldest first, until their swaps have been executed. TakeDue picks the
 * newest frame whose swap is done, or else the oldest if room is needed or it has waited too long.
 * Add and Take keep pending_swap_ in step with the oldest frame, so that NoteSwapsExecuted can
 * judge from another thread without touching the array.
 */
#include "prismark/core/present/waiting_frames.h"

#include <algorithm>

namespace prismark {

void WaitingFrames::Add(const Frame& frame) {
  frames_.at(count_++) = frame;
  pending_swap_ = frames_.front().swap_number;
}

std::optional<WaitingFrames::Frame> WaitingFrames::TakeDue(qor::Clock::time_point now,
                                                           bool needs_room) {
  const uint64_t executed = swaps_executed_;
  // Searched from the newest: if swaps 7 and 8 wait and 8 is done, 8 is shown and 7 counts as
  // skipped.
  for (uint32_t index = count_; index-- > 0;) {
    if (frames_[index].swap_number > executed) continue;
    ++counters_.at_swap;
    counters_.skipped += index;
    return Take(index);
  }
  if (needs_room && count_ == kCapacity) {
    ++counters_.for_room;
    return Take(0);
  }
  if (!empty() && now - frames_.front().queued_at > kLongestWait) {
    ++counters_.timed_out;
    return Take(0);
  }
  return std::nullopt;
}

void WaitingFrames::DropAll() {
  counters_.skipped += count_;
  count_ = 0;
  pending_swap_ = 0;
}

WaitingFrames::Frame WaitingFrames::Take(uint32_t index) {
  const Frame taken = frames_[index];
  std::shift_left(frames_.begin(), frames_.end(), index + 1);
  count_ -= index + 1;
  pending_swap_ = empty() ? 0 : frames_.front().swap_number;
  return taken;
}

bool WaitingFrames::NoteSwapsExecuted(uint64_t executed) {
  // Stored before pending_swap_ is read, while the renderer sets pending_swap_ in Add before
  // TakeDue reads this. Whichever comes second sees the other's value, so a swap that ends in
  // between is not missed.
  swaps_executed_ = executed;
  const uint64_t pending = pending_swap_;
  return pending != 0 && executed >= pending;
}

}  // namespace prismark

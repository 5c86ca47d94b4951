#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "qor/base/clock.h"

namespace prismark {

// The composed frames that wait for the command processor to execute their swaps, and the rule by
// which they are shown. Renderer thread only, but for `NoteSwapsExecuted`.
class WaitingFrames {
 public:
  static constexpr uint32_t kCapacity = 2;
  static constexpr std::chrono::milliseconds kLongestWait{100};

  struct Frame {
    uint64_t swap_number = 0;
    uint32_t image = 0;
    qor::Clock::time_point queued_at;
  };
  struct Counters {
    uint32_t at_swap = 0;
    uint32_t for_room = 0;
    uint32_t timed_out = 0;
    // Dropped for a newer one.
    uint32_t skipped = 0;
  };

  bool empty() const { return count_ == 0; }
  // There must be room, which `TakeDue` makes when asked.
  void Add(const Frame& frame);
  // The frame to show now. It waits no longer, and neither do older ones.
  std::optional<Frame> TakeDue(qor::Clock::time_point now, bool needs_room = false);
  // For a newer frame that is shown at once: the waiting ones are dropped, counted as skipped, so
  // that none of them is shown after it.
  void DropAll();

  // Any thread. True when that makes a frame due.
  bool NoteSwapsExecuted(uint64_t executed);

  Counters TakeCounters() { return std::exchange(counters_, {}); }

 private:
  Frame Take(uint32_t index);

  std::array<Frame, kCapacity> frames_;  // Oldest first.
  uint32_t count_ = 0;
  std::atomic<uint64_t> swaps_executed_ = 0;
  // That of the oldest frame; 0 when none waits.
  std::atomic<uint64_t> pending_swap_ = 0;
  Counters counters_;
};

}  // namespace prismark

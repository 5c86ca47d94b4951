#pragma once

#include <cstdint>

#include "prismark/capture/tracker/state_tracker.h"
#include "prismark/core/renderer_time.h"
#include "prismark/core/resolver.h"
#include "prismark/draw/draw_stats.h"

namespace prismark {

constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = 1024 * kKilobyte;

// What the renderer has done in one frame.
struct FrameSummary {
  uint32_t frame = 0;
  uint32_t commands = 0;
  uint32_t clears = 0;
  Resolver::Counters resolves;
  DrawStats draws;
  FrameTimes times;
  // Since the start, on the game's thread.
  uint32_t frames_captured = 0;
  ReplayStats replays;
};

inline ReplayStats operator-(const ReplayStats& now, const ReplayStats& earlier) {
  return {now.calls - earlier.calls, now.unread - earlier.unread, now.draws - earlier.draws,
          now.unmatched - earlier.unmatched};
}

}  // namespace prismark

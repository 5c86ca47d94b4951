#pragma once

#include <cstdint>

#include "prismark/draw/memory/guest_memory.h"
#include "prismark/draw/motion/object_motion.h"
#include "prismark/draw/textures/textures.h"
#include "prismark/draw/timing.h"

namespace prismark {

// What the draw path has done since its statistics were last taken.
struct DrawStats {
  uint32_t draws = 0;
  uint32_t drawn = 0;
  // Skipped draws, by their reason.
  uint32_t without_targets = 0;
  uint32_t failed = 0;
  uint32_t shaders_pending = 0;
  uint32_t pipelines_pending = 0;
  // Of the draws that waited for their shaders or pipeline.
  WorkTimes waits;

  // Its uploads include those of converted indexes.
  GuestMemory::Counters memory;
  // Inline draws whose data the guest had overwritten.
  uint32_t copies_restored = 0;
  uint32_t ahead_windows = 0;
  uint32_t ahead_draws = 0;

  Textures::Counts textures;
  uint32_t bindings_set = 0;
  uint32_t commits = 0;
  uint32_t sets_created = 0;

  ObjectMotion::Stats matching;
  uint32_t motion_draws = 0;
  uint32_t camera_moved = 0;
  uint64_t motion_ns = 0;

  WorkTimes analyses;
  WorkTimes translations;
  WorkTimes pipelines;

  // As they are now.
  uint32_t sets_kept = 0;
  uint32_t unwatched_pages = 0;
  uint64_t committed_copy_bytes = 0;
};

}  // namespace prismark

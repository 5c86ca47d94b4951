#pragma once

#include <cstdint>

#include "prismark/draw/state/draw_context.h"

namespace prismark {

// Host targets have one sample, so alpha to coverage becomes either the shader's dither or
// blending. `prismark_alpha_to_coverage`, as it is at construction, says which.
class AlphaToCoverage {
 public:
  AlphaToCoverage();

  // False also for a draw without alpha to coverage.
  bool DrawsAsBlend(const DrawContext& draw);

 private:
  bool blend_with_msaa_;
  bool blend_at_1x_;
  uint64_t draws_ = 0;
  uint64_t draws_at_1x_ = 0;
  uint64_t blended_ = 0;
};

}  // namespace prismark

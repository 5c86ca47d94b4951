#pragma once

#include "prismark/post/mat4d.h"

namespace prismark {

// A perspective projection as six numbers. With w the clip-space w, which is the view depth:
// device x = px * x / w + cx, likewise y, and device depth = depth_scale + depth_offset / w.
struct GtaoProjection {
  float px = 0, py = 0;
  float cx = 0, cy = 0;
  float depth_scale = 0, depth_offset = 0;

  // From a view-projection matrix. False, with `out` untouched, unless it is a valid perspective.
  static bool FromMatrix(const Mat4d& matrix, GtaoProjection& out);
  // The same from the 16 floats of its transpose.
  static bool FromViewProjectionRows(const float* rows, GtaoProjection& out);

  // Of the positive distances at which the depth is 0 and 1; 0 when there is none.
  float near_plane() const;
  float far_plane() const;
  bool valid() const;
};

}  // namespace prismark

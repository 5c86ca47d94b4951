/*
 * Finds the nearest view depth that stored depth can express, falling back to the near plane when
 * the range or the result is unusable.
 */
#include "prismark/scene/screen_space/scene_inputs.h"

#include <algorithm>
#include <cmath>

namespace prismark {

float SceneInputs::NearestDepth() const {
  const float near_plane = projection.near_plane();
  if (range() == 0) return near_plane;
  // Stored depth 1 is device depth (1 - depth_min) / range(); a range of 0 to 0.5 puts it at 2.
  const float at_one =
      projection.depth_offset / ((1 - depth_min) / range() - projection.depth_scale);
  return at_one > 0 && std::isfinite(at_one) ? std::min(near_plane, at_one) : near_plane;
}

}  // namespace prismark

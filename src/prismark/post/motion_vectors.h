// What the passes that work with motion share. A motion texture holds, for each pixel, the way in
// pixels from where its surface is to where it was in the last frame.
#pragma once

#include <functional>

#include "prismark/gfx/texture.h"

namespace prismark {

constexpr gfx::Format kMotionFormat = gfx::Format::RG16_FLOAT;

// Draws, over the camera's motion in this render-target view, that of the objects which move by
// themselves. It sets its own targets and may leave anything on the context.
using ObjectMotionCallback = std::function<void(gfx::TextureView* motion)>;

// The values that the depth buffer holds at the two planes.
struct DepthRange {
  float near_depth = 0, far_depth = 1;

  // A far value that differs from the near one, so that shaders can divide by the range.
  float distinct_far() const { return far_depth == near_depth ? near_depth + 1 : far_depth; }
};

}  // namespace prismark

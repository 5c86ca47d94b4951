#pragma once

#include "sample/maths/maths.h"

namespace sample {

// `to_world` receives the pose as a matrix, `to_clip` the view's `view_to_clip` times that.
extern "C" void PlaceMesh(const Matrix* view_to_clip, const Transform* pose, Matrix* to_world,
                          Matrix* to_clip);

}  // namespace sample

#pragma once

#include "sample/title/scene/canvas.h"
#include "sample/title/scene/gpu.h"
#include "sample/title/scene/scene.h"

namespace sample {

inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 10000;
inline constexpr float kAspect = float{kScreenWidth} / kScreenHeight;

// A way of looking at the world.
struct View {
  Matrix to_clip;

  bool Sees(const Sphere& sphere) const;
};

// Sets the viewport for what lies between the two distances. Every range stores the depth
// kNearPlane / distance, so that nearer is greater.
View BeginView(const Camera& camera, float near = kNearPlane, float far = kFarPlane);

}  // namespace sample

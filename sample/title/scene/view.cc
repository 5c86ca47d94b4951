/*
 * Tests spheres against a view's six clip planes, and pairs a camera's projection with the
 * viewport depths of its range.
 */
#include "sample/title/scene/view.h"

namespace sample {

bool View::Sees(const Sphere& sphere) const {
  const auto& [x, y, z, w] = to_clip.rows;
  const Vec4 planes[] = {w + x, w - x, w + y, w - y, z, w - z};
  for (const Vec4& plane : planes) {
    // The planes are not normalised, so the radius is scaled to match.
    const float reach = sphere.radius * Length({plane.x, plane.y, plane.z});
    if (Dot(plane, Extend(sphere.centre, 1)) < -reach) return false;
  }
  return sphere.radius > 0;
}

View BeginView(const Camera& camera, float near, float far) {
  // From 0.1 to 50 the depths run from 1 to 0.002.
  const d3d::Viewport viewport{
      0, 0, kScreenWidth, kScreenHeight, kNearPlane / near, far < kFarPlane ? kNearPlane / far : 0};
  SetViewport(gpu.device, &viewport);
  return {Perspective(camera.field_of_view, camera.aspect, near, far) * ViewMatrix(camera.pose)};
}

}  // namespace sample

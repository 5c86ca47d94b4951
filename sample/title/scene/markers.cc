#include "sample/title/scene/markers.h"

#include "sample/title/base/fixed_address.h"
#include "sample/title/scene/canvas.h"

namespace sample {

struct MarkerView {
  Matrix view_projection;
};

extern "C" {
uint32_t ProjectMarker(const MarkerView* view, const Vec3* at, uint32_t width, uint32_t height,
                       ScreenPoint* point);
uint32_t PlaceEdgeMarker(const MarkerView* view, const Vec3* at, uint32_t width, uint32_t height,
                         ScreenPoint* point);
uint32_t PlaceMarkerAbove(ScreenPoint* point, const MarkerView* view, const Vec3* base);
}

namespace {

// Nearer than this a marker is taken to be behind the eye.
constexpr float kNearest = 0.1f;
constexpr float kEdgeMargin = 24;
constexpr float kAboveVehicle = 3;

MarkerView ViewOf(const Camera& camera) {
  // Only the ratio of the planes matters for the place on the screen.
  return {Perspective(camera.field_of_view, camera.aspect, kNearest, 1000) *
          ViewMatrix(camera.pose)};
}

}  // namespace

// True when the place lies ahead of the eye; behind it the point is that of the place mirrored
// through the eye.
ROUTINE_AT(0x8241B770, uint32_t, ProjectMarker)
(const MarkerView* view, const Vec3* at, uint32_t width, uint32_t height, ScreenPoint* point) {
  const Vec4 place = Extend(*at, 1);
  const Matrix& m = view->view_projection;
  const float w = Dot(m.rows[3], place);
  const float depth = Max(Abs(w), kNearest);
  point->x = (Dot(m.rows[0], place) / depth * 0.5f + 0.5f) * width;
  point->y = (0.5f - Dot(m.rows[1], place) / depth * 0.5f) * height;
  return w >= kNearest;
}

ROUTINE_AT(0x8241D038, uint32_t, PlaceEdgeMarker)
(const MarkerView* view, const Vec3* at, uint32_t width, uint32_t height, ScreenPoint* point) {
  if (!ProjectMarker(view, at, width, height, point)) return 0;
  point->x = Clamp(point->x, kEdgeMargin, width - kEdgeMargin);
  point->y = Clamp(point->y, kEdgeMargin, height - kEdgeMargin);
  return 1;
}

ROUTINE_AT(0x8241B598, uint32_t, PlaceMarkerAbove)
(ScreenPoint* point, const MarkerView* view, const Vec3* base) {
  const Vec3 above = *base + Vec3{0, kAboveVehicle, 0};
  if (!ProjectMarker(view, &above, kScreenWidth, kScreenHeight, point)) return 0;
  return point->x >= 0 && point->x < kScreenWidth && point->y >= 0 && point->y < kScreenHeight;
}

bool PlaceFlagMarker(const Camera& camera, Vec3 at, ScreenPoint& point) {
  const MarkerView view = ViewOf(camera);
  return PlaceEdgeMarker(&view, &at, kScreenWidth, kScreenHeight, &point);
}

bool PlaceVehicleMarker(const Camera& camera, Vec3 base, ScreenPoint& point) {
  const MarkerView view = ViewOf(camera);
  return PlaceMarkerAbove(&point, &view, &base);
}

}  // namespace sample

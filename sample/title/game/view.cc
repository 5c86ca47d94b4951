/*
 * Builds the camera for a frame by writing the eye, field of view and aspect into View records
 * through small routines, then reading the result back. Whatever those routines leave in the
 * record is thus what gets drawn. Seats use a second View for their projection, and a separate
 * vehicle camera follows the seat once a tick. Angles are degrees in the zoom state and constants,
 * but radians in the views and the returned Camera.
 */
#include "sample/title/game/view.h"

#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/game/vehicles.h"

namespace sample {

// A transform as the host reads it.
struct PoseRows {
  Vec4 rows[4];
};

struct VehicleCamera {
  PoseRows pose;
  const Craft* followed = nullptr;
};

struct View {
  Gap<0, 0xC> gap_1;
  float field_of_view = 0;
  float aspect = 0;
  Gap<0x14, 0x40> gap_2;
  PoseRows pose;
};

// Both are in degrees.
struct ZoomState {
  Gap<0, 0x28> gap_1;
  float own_field_of_view = 55;
  Gap<0x2C, 0x30> gap_2;
  float field_of_view = 0;
};

struct Viewer {
  Gap<0, 0xE0> gap;
  const ZoomState* zoom;
};

extern "C" {
void FollowSeat(VehicleCamera* camera, Seat seat);
void SetViewPose(View* view, const PoseRows* pose);
void SetFieldOfView(View* view, float radians);
void SetAspect(View* view, float ratio);
void SetViewerFieldOfView(View* view, float radians, const Viewer* viewer);
void SetProjection(View* view, float radians, float aspect);
}

CALL_RETURNING_TO(0x82294CB0, SetMainFieldOfView, SetFieldOfView);
// In PowerPC assembly "mr 31, 4" copies register 4 into register 31. MainView relies on this call
// ending in SetFieldOfView, which stores the angle it reads back.
CALL_AFTER_MOVES(SetViewerFieldOfView, "mr 31, 4", SetMainFieldOfView);
CALL_RETURNING_TO(0x822948E4, SetSeatProjection, SetProjection);

namespace {

constexpr float kZoomedDegrees = 33;
constexpr float kScopeDegrees = 12;
constexpr float kSeatDegrees = 55;

VehicleCamera vehicle_camera;
View main_view;
// What a seat is seen with.
View seat_view;
ZoomState zoom_state;
// The pointer is fixed but its target isn't: MainView writes the current degrees into zoom_state
// before it passes this on.
constexpr Viewer kViewer{{}, &zoom_state};

PoseRows ToRows(const Transform& t) {
  // Directions get a fourth component of 0 and the position gets 1, so the last row carries the
  // translation.
  return {{Extend(t.right, 0), Extend(t.up, 0), Extend(t.back, 0), Extend(t.position, 1)}};
}

Transform ToTransform(const PoseRows& pose) {
  const auto row = [&](int i) { return Vec3{pose.rows[i].x, pose.rows[i].y, pose.rows[i].z}; };
  return {row(0), row(1), row(2), row(3)};
}

}  // namespace

// Keeps the craft's address as well as the pose. It stays valid through resets, which assign to
// the same craft objects.
ROUTINE_AT(0x82294A58, void, FollowSeat)(VehicleCamera* camera, Seat seat) {
  *camera = {ToRows(EyeOf(seat)), &CraftOf(seat)};
}

ROUTINE_AT(0x82583348, void, SetViewPose)(View* view, const PoseRows* pose) { view->pose = *pose; }

ROUTINE_AT(0x82583248, void, SetFieldOfView)(View* view, float radians) {
  view->field_of_view = radians;
}

ROUTINE_AT(0x825832B8, void, SetAspect)(View* view, float ratio) { view->aspect = ratio; }

ROUTINE_AT(0x82623DB8, void, SetProjection)(View* view, float radians, float aspect) {
  view->field_of_view = radians;
  view->aspect = aspect;
}

void TickVehicleCamera(Seat seat) { FollowSeat(&vehicle_camera, seat); }

Transform VehicleCameraPose() { return ToTransform(vehicle_camera.pose); }

namespace {

Camera MainView(const Transform& eye, float degrees) {
  const PoseRows pose = ToRows(eye);
  SetViewPose(&main_view, &pose);
  // Stored before the call below, so that the viewer's zoom state and the radians argument agree.
  zoom_state.field_of_view = degrees;
  SetViewerFieldOfView(&main_view, Radians(zoom_state.field_of_view), &kViewer);
  SetAspect(&main_view, 16.0f / 9);
  return {ToTransform(main_view.pose), main_view.field_of_view, main_view.aspect};
}

// Passes the camera through unchanged. With the option on, it prints the camera's position beside
// the eye that was asked for, which shows any difference between the two.
Camera Reported(const Camera& camera, const Transform& eye) {
  if (Option("report_view")) {
    const Vec3 at = camera.pose.position;
    Report("view ", at.x, ' ', at.y, ' ', at.z, " game's ", eye.position.x, ' ', eye.position.y,
           ' ', eye.position.z, " degrees ", camera.field_of_view * (180 / kPi));
  }
  return camera;
}

}  // namespace

Camera ViewFrom(const Transform& eye, float zoom) {
  // Zoom narrows the view from 55 to 33 degrees; half raised gives 44.
  return Reported(MainView(eye, Mix(zoom_state.own_field_of_view, kZoomedDegrees, zoom)), eye);
}

Camera ViewThroughScope(const Transform& eye) {
  return Reported(MainView(eye, kScopeDegrees), eye);
}

Camera ViewFromSeat(const Transform& eye) {
  // The pose is what remains of this camera; its field of view and aspect are replaced by the seat
  // view's below.
  Camera camera = MainView(eye, zoom_state.own_field_of_view);
  SetSeatProjection(&seat_view, Radians(kSeatDegrees), 16.0f / 9);
  camera.field_of_view = seat_view.field_of_view;
  camera.aspect = seat_view.aspect;
  return Reported(camera, eye);
}

}  // namespace sample

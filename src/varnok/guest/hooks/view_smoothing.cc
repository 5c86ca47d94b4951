// Draws a vehicle's view between the places that its camera had at the last two ticks.
#include "varnok/guest/hooks/view_smoothing.h"

#include <mutex>
#include <utility>

#include "prismark/prismark.h"
#include "qor/ppc/hook.h"
#include "varnok/app/info/mode.h"
#include "varnok/guest/bindings.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/tick_blend.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/input.h"

namespace varnok {
namespace {

using qor::ppc::GuestObject;

// A view farther than this from the vehicle camera is another camera's.
constexpr float kSameCameraDistance = 0.5f;

constinit std::mutex g_mutex;
// What the running tick has made of the vehicle camera so far.
constinit std::optional<TickView> g_tick_view;
constinit TickBlend g_blend;

const ViewBindings* SmoothedGame() {
  return g_game_bindings && !FLAGS_server.Get() ? &g_game_bindings->view : nullptr;
}

ViewPose LoadPose(const GuestObject& object, PoseField field) {
  const auto rows = object.Get(field);
  const auto row = [&](int i) { return Vector3{rows[4 * i], rows[4 * i + 1], rows[4 * i + 2]}; };
  return {row(0), row(1), row(2), row(3)};
}

void StorePose(const GuestObject& object, PoseField field, const ViewPose& pose) {
  auto rows = object.Get(field);
  for (int i = 0; const Vector3& row : {pose.right, pose.up, pose.back, pose.position}) {
    std::ranges::copy(row, &rows[4 * i++]);
  }
  object.Set(field, rows);
}

void NoteVehicleCamera(const GuestObject& camera, const ViewBindings& game) {
  const GuestObject followed = camera.Follow(game.followed_object);
  if (!followed) return;
  std::lock_guard lock(g_mutex);
  g_tick_view = {LoadPose(camera, game.vehicle_camera_pose), followed.address(),
                 followed.Get(game.object_position), LevelChangeSerial()};
}

TickBlend CurrentBlend() {
  std::lock_guard lock(g_mutex);
  return g_blend;
}

void SmoothView(const GuestObject& camera, const ViewBindings& game) {
  const TickBlend blend = CurrentBlend();
  const std::optional<TickView>& tick = blend.latest();
  if (!tick) return;
  const Vector3 position = LoadPose(camera, game.camera_pose).position;
  if (!(Distance(position, tick->pose.position) < kSameCameraDistance)) return;

  // At the game's own pace every frame has a tick of its own, and being late would gain nothing.
  ViewPose pose = FLAGS_vn_unlock_fps.Get() ? blend.PoseAt(TickShare()) : tick->pose;
  prismark::SetAttachedCameraMove(pose.position.data(), MoveBetween(tick->pose, pose).data(),
                                  tick->followed_position.data());
  if (double yaw, pitch; FirstPersonView() != 0 && VehicleFreeLook(yaw, pitch)) {
    pose = Turned(pose, yaw, pitch);
  }
  StorePose(camera, game.camera_pose, pose);
  NoteVehicleViewPublished();
}

}  // namespace

void TickBlendAfterTick() {
  std::lock_guard lock(g_mutex);
  const std::optional<TickView> view = std::exchange(g_tick_view, std::nullopt);
  if (!g_blend.NoteTick(view) && view && FLAGS_vn_debug_vehicle_mouse.Get()) {
    QOR_LOG_INFO("VN tick blend: the view starts anew on {:08X} at {:.1f} {:.1f} {:.1f}",
                 view->followed_object, view->pose.position[0], view->pose.position[1],
                 view->pose.position[2]);
  }
}

// Moves the vehicle camera in r3, during a tick.
QOR_HOOK(sub_82294A58) {
  const GuestObject camera(base, ctx.r3.u32);
  __imp__sub_82294A58(ctx, base);
  const ViewBindings* game = SmoothedGame();
  if (game && (LocalSeated(base) || !LocalOnFoot())) NoteVehicleCamera(camera, *game);
}

// Gives the camera in r3 its pose for a frame.
QOR_HOOK(sub_82583348) {
  const GuestObject camera(base, ctx.r3.u32);
  __imp__sub_82583348(ctx, base);
  if (const ViewBindings* game = SmoothedGame(); game && camera) SmoothView(camera, *game);
}

}  // namespace varnok

/*
 * Works out where a vehicle's camera is between two ticks. NoteTick keeps the latest view and, if
 * the movement went on without a break, the pose before it, and PoseAt mixes the two. Turned adds
 * a free look, and MoveBetween gives the step from one pose to another as a matrix. Apart from
 * these, a shared frame number tells how long a vehicle view counts as published.
 */
#include "varnok/guest/tick_blend.h"

#include <atomic>
#include <cmath>

#include "varnok/guest/frame_rate.h"

namespace varnok {
namespace {

// Nothing in the game travels this far in a tick.
constexpr float kJumpDistance = 8;
constexpr uint64_t kFramesPublished = 5;

constinit std::atomic<uint64_t> g_published_until_frame = 0;

float Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector3 Combine(const Vector3& a, float of_a, const Vector3& b, float of_b) {
  return {a[0] * of_a + b[0] * of_b, a[1] * of_a + b[1] * of_b, a[2] * of_a + b[2] * of_b};
}

Vector3 Mix(const Vector3& a, const Vector3& b, float share) {
  return {std::lerp(a[0], b[0], share), std::lerp(a[1], b[1], share), std::lerp(a[2], b[2], share)};
}

Vector3 Normalized(const Vector3& a) {
  // A zero vector would divide by zero. Continues prevents that for the mixed `back`, as
  // directions less than 90 degrees apart cannot cancel out.
  const float length = std::sqrt(Dot(a, a));
  return {a[0] / length, a[1] / length, a[2] / length};
}

bool Continues(const TickView& before, const TickView& after) {
  // A change of vehicle, level or camera must not be drawn as movement. A product above 0 means a
  // turn of less than 90 degrees.
  return before.followed_object == after.followed_object &&
         before.level_serial == after.level_serial &&
         Distance(before.pose.position, after.pose.position) < kJumpDistance &&
         Dot(before.pose.back, after.pose.back) > 0 && Dot(before.pose.up, after.pose.up) > 0;
}

}  // namespace

bool TickBlend::NoteTick(const std::optional<TickView>& view) {
  previous_.reset();
  // Must come before `latest_` is replaced. A tick without a view empties both, so the one after
  // it starts anew.
  if (latest_ && view && Continues(*latest_, *view)) previous_ = latest_->pose;
  latest_ = view;
  return previous_.has_value();
}

ViewPose TickBlend::PoseAt(float share) const {
  const ViewPose& to = latest_->pose;
  if (!previous_) return to;
  const Vector3 back = Normalized(Mix(previous_->back, to.back, share));
  // Mixed axes are no longer at right angles, so `back` is kept and the other two are rebuilt from
  // it. For the position, 10 and 14 with a share of 0.25 give 11.
  const Vector3 right = Normalized(Cross(Mix(previous_->up, to.up, share), back));
  return {right, Cross(back, right), back, Mix(previous_->position, to.position, share)};
}

float Distance(const Vector3& a, const Vector3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

ViewPose Turned(const ViewPose& pose, double yaw, double pitch) {
  // Yaw turns about the pose's `up`, then pitch about the new `right`. A pitch of 90 degrees makes
  // `back` the opposite of `up`, so a positive pitch looks up.
  const Vector3 right = Combine(pose.right, std::cos(yaw), pose.back, std::sin(yaw));
  const Vector3 back = Combine(Cross(right, pose.up), std::cos(pitch), pose.up, -std::sin(pitch));
  return {right, Cross(back, right), back, pose.position};
}

std::array<float, 16> MoveBetween(const ViewPose& from, const ViewPose& to) {
  std::array<float, 16> move{};
  for (int row = 0; row < 3; ++row) {
    const Vector3 turn = Combine(Combine(from.right, to.right[row], from.up, to.up[row]), 1,
                                 from.back, to.back[row]);
    std::copy(turn.begin(), turn.end(), &move[4 * row]);
    // The turn is about the origin, so the shift makes up for where it takes the old position.
    // Without a turn, going from x = 10 to 12 gives a first row of 1, 0, 0, 2.
    move[4 * row + 3] = to.position[row] - Dot(turn, from.position);
  }
  move.back() = 1;
  return move;
}

bool TickBlendVehicleView() { return PresentedFrames() < g_published_until_frame; }

// Published at a count of 100, the view counts until 105: its own frame and five more.
void NoteVehicleViewPublished() {
  // The view's own frame is still to be presented.
  g_published_until_frame = PresentedFrames() + 1 + kFramesPublished;
}

}  // namespace varnok

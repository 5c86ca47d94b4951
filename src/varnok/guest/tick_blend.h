// Smooths a vehicle's camera, which the game moves only at its ticks, over the frames between them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace varnok {

using Vector3 = std::array<float, 3>;

// Right-handed: the camera looks along -back.
struct ViewPose {
  Vector3 right, up, back, position;
};

// The vehicle camera as a tick left it.
struct TickView {
  ViewPose pose;
  uint32_t followed_object;
  Vector3 followed_position;
  uint32_t level_serial;
};

// Draws between the last two ticks, and so one tick late. The owner supplies any lock.
class TickBlend {
 public:
  // Without a view the tick had no vehicle camera. False when nothing leads from the tick before to
  // this one: the level or the followed object has changed, or the camera has jumped.
  bool NoteTick(const std::optional<TickView>& view);

  const std::optional<TickView>& latest() const { return latest_; }
  // `share` runs from 0, the tick before, to 1, the latest, which must exist.
  ViewPose PoseAt(float share) const;

 private:
  std::optional<TickView> latest_;
  std::optional<ViewPose> previous_;
};

float Distance(const Vector3& a, const Vector3& b);
// Turned to the right and then upwards, in radians.
ViewPose Turned(const ViewPose& pose, double yaw, double pitch);
// The rigid move that takes `from` to `to`: row-major, for column vectors.
std::array<float, 16> MoveBetween(const ViewPose& from, const ViewPose& to);

// Whether a smoothed vehicle view was drawn within the last 5 presented frames. Any thread, without
// a lock.
bool TickBlendVehicleView();
void NoteVehicleViewPublished();

}  // namespace varnok

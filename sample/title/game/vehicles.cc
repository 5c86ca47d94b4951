/*
 * Moves the ground vehicle and the plane each tick, whoever is aboard, and gives out their poses
 * and the view from each seat. TickVehicles passes the controls to the craft that the seat belongs
 * to and lets the other one slow down. Drive and Fly change speed and heading first, then test the
 * next position against the terrain before they accept it. A crash resets the plane at once and
 * leaves a flag that TakePlaneCrash reads and clears.
 */
#include "sample/title/game/vehicles.h"

#include "sample/title/game/account.h"
#include "sample/title/game/turning_parts.h"

namespace sample {
namespace {

constexpr float kVehicleTopSpeed = 14;
constexpr float kDeepestFord = -0.4f;
constexpr float kPlaneTopSpeed = 45;
constexpr float kLiftOffSpeed = 18;
constexpr float kSteepestLanding = Radians(-15);
constexpr float kLookRate = Radians(100);

struct Angles {
  float yaw = 0;
  float pitch = 0;

  void Turn(float x, float y, float seconds) {
    yaw = WrapAngle(yaw + x * kLookRate * seconds);
    pitch = Clamp(pitch + y * kLookRate * seconds, Radians(-25), Radians(60));
  }
};

Craft vehicle;
Angles driver_head;

Craft plane;
float plane_pitch = 0;
float plane_roll = 0;
float propeller_angle = 0;
bool has_crashed = false;

Craft Parked(const Site& site) {
  const Transform pose = Standing(site);
  return {pose.position, site.heading, 0, pose};
}

// Leaves has_crashed alone, because Fly raises it just before calling this.
void ResetPlane() {
  plane = Parked(kPlaneSite);
  plane_pitch = plane_roll = 0;
}

// Lands exactly on the goal once it is within a step, which lets callers compare the result with
// 0. The step must not be negative.
float Approach(float value, float goal, float step) {
  return value + Clamp(goal - value, -step, step);
}

Transform LyingOnGround(Vec3 position, float heading) {
  const Vec3 up = TerrainNormal(position.x, position.z);
  // On a slope the heading's back and the normal aren't at right angles, so their cross product is
  // shorter than 1 and needs normalizing. The second cross product then gives a back that lies
  // along the ground.
  const Vec3 right = Normalize(Cross(up, Pose({}, heading).back));
  return {right, up, Cross(right, up), position};
}

void Drive(float throttle, float steering, float seconds) {
  vehicle.speed = Approach(vehicle.speed, throttle * kVehicleTopSpeed, 9 * seconds);
  if (vehicle.speed == 0) return;
  // Steering grows with speed up to 5: at 2.5 full lock turns 32.5 degrees a second. In reverse
  // the sign flips, as with real wheels.
  vehicle.heading += steering * Clamp(vehicle.speed / 5, -1.0f, 1.0f) * Radians(65) * seconds;
  Vec3 next = vehicle.position + Pose({}, vehicle.heading).forward() * (vehicle.speed * seconds);
  next.y = TerrainHeight(next.x, next.z);
  // Water that is too deep stops the vehicle where it was, though its new heading stays.
  if (next.y > kDeepestFord) {
    vehicle.position = next;
  } else {
    vehicle.speed = 0;
  }
  vehicle.pose = LyingOnGround(vehicle.position, vehicle.heading);
}

struct Stick {
  // An untouched stick means throttle down, so a plane without a pilot loses 10 of speed each
  // second.
  float throttle = -1;
  float rudder = 0;
  float pitch = 0;
  float roll = 0;
};

void SteerPlane(const Stick& stick, bool is_airborne, float seconds) {
  plane.speed = Clamp(plane.speed + stick.throttle * 10 * seconds, 0.0f, kPlaneTopSpeed);
  // Without lift the nose drops.
  const float pitch_goal =
      plane.speed >= kLiftOffSpeed ? plane_pitch + stick.pitch : (is_airborne ? Radians(-40) : 0);
  plane_pitch = Clamp(Mix(plane_pitch, pitch_goal, 0.8f * seconds), Radians(-60), Radians(60));
  plane_roll = Mix(plane_roll, is_airborne ? stick.roll * Radians(60) : 0, 2.5f * seconds);
  const float rudder = stick.rudder * Saturate(plane.speed / 4);
  // The bank does most of the turning: a 60 degree roll gives 0.87 radians a second, and full
  // rudder adds 0.5.
  plane.heading += (Sin(plane_roll) + 0.5f * rudder) * seconds;
}

void Fly(const Stick& stick, float seconds) {
  // The margin of 0.5 keeps a plane rolling over the ground from counting as airborne.
  const bool is_airborne =
      plane.position.y > TerrainHeight(plane.position.x, plane.position.z) + 0.5f;
  SteerPlane(stick, is_airborne, seconds);
  if (plane.speed == 0 && !is_airborne) return;
  if (is_airborne) Unlock(Achievement::kAirborne);

  Vec3 next =
      plane.position + Pose({}, plane.heading, plane_pitch).forward() * plane.speed * seconds;
  // Below lift-off speed the plane sinks by the shortfall: at 10 it drops 18 - 10 = 8 a second.
  if (plane.speed < kLiftOffSpeed) next.y -= (kLiftOffSpeed - plane.speed) * seconds;
  const float ground = TerrainHeight(next.x, next.z);
  // Height 0 is the sea. Touching land is a crash if the nose points more than 15 degrees down.
  if (next.y < 0 || (next.y <= ground && plane_pitch < kSteepestLanding)) {
    has_crashed = true;
    // Returns before the lines below can write the crashed position over the new plane's.
    return ResetPlane();
  }
  // A gentle touchdown levels the nose, so the plane rolls on instead of pressing into the ground.
  if (next.y <= ground) plane_pitch = Max(plane_pitch, 0.0f);
  plane.position = {Clamp(next.x, -kMapSize, kMapSize), Max(next.y, ground),
                    Clamp(next.z, -kMapSize, kMapSize)};
  plane.pose = Pose(plane.position, plane.heading, plane_pitch, plane_roll);
}

}  // namespace

void ResetVehicles() {
  vehicle = Parked(kVehicleSite);
  driver_head = {};
  ResetGun();
  ResetPlane();
}

void TickVehicles(Seat seat, const Concepts& concepts) {
  const float* analog = concepts.analog;
  const float seconds = concepts.tick_length;
  if (seat == Seat::kDriver) {
    Drive(analog[kThrottle], analog[kSideways], seconds);
    driver_head.Turn(analog[kLookYaw], analog[kPitch], seconds);
  } else {
    // Without a driver the vehicle brakes to a stop, even with a gunner aboard.
    Drive(0, 0, seconds);
  }
  if (seat == Seat::kGunner) TurnGun(concepts);
  if (seat == Seat::kPilot || seat == Seat::kBombardier) {
    // The order follows Stick's fields: sideways works the rudder and yaw works the roll.
    Fly({analog[kThrottle], analog[kSideways], analog[kPitch], analog[kYaw]}, seconds);
    propeller_angle = WrapAngle(propeller_angle + (12 + plane.speed) * seconds);
  } else {
    Fly({}, seconds);
  }
}

void DescribeVehicles(World& world) {
  world.vehicle = {vehicle.pose, GunYaw(), GunPitch()};
  world.plane = {plane.pose, propeller_angle};
}

const Craft& CraftOf(Seat seat) {
  return seat == Seat::kDriver || seat == Seat::kGunner ? vehicle : plane;
}

Transform EyeOf(Seat seat) {
  // 7 up and 16 behind the plane, looking 15 degrees down.
  constexpr Transform kBehindAndAbove = Pose({0, 7, 16}, 0, Radians(-15));
  switch (seat) {
    case Seat::kDriver:
      return vehicle.pose * Pose(kDriverEye, driver_head.yaw, driver_head.pitch);
    case Seat::kGunner:
      return vehicle.pose * Pose(kGunnerEye, GunYaw(), GunPitch());
    case Seat::kBombardier:
      return plane.pose * kBehindAndAbove;
    default:
      return plane.pose * Pose(kPilotEye);
  }
}

bool TakePlaneCrash() {
  const bool crashed = has_crashed;
  has_crashed = false;
  return crashed;
}

}  // namespace sample

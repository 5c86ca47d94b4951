// All that passes between the game's logic and its drawing: the logic fills a World for each frame.
// The ground that it stands on comes from sample/island/island.h.
#pragma once

#include "sample/island/island.h"

namespace sample {

enum class Team : uint8_t { kNeutral, kFriendly, kHostile };

struct Camera {
  Transform pose;
  float field_of_view = Radians(55);  // Vertical.
  // Width over height; on a wider window the host may stretch it.
  float aspect = 16.0f / 9;
};

// The origin of each model is on the ground below its middle.
struct Vehicle {
  Transform pose = Standing(kVehicleSite);
  // Of the gun on its back, relative to the vehicle.
  float gun_heading = 0;
  float gun_pitch = 0;
};

struct Plane {
  Transform pose = Standing(kPlaneSite);
  float propeller_angle = 0;
};

// Where an occupant's eye is, in the space of the model.
inline constexpr Vec3 kDriverEye{-0.4f, 1.6f, 0.1f};
inline constexpr Vec3 kGunnerEye{0, 2.45f, 1.9f};
inline constexpr Vec3 kPilotEye{0, 2.45f, 0.5f};

struct Flag {
  Team owner = Team::kNeutral;
  float raised = 1;  // 0 is the foot of the pole.
};

struct Soldier {
  Transform pose;
  Team team = Team::kNeutral;
};

struct Weapon {
  bool is_shown = true;
  // A move from its place at the hip, in the camera's space.
  Transform move;
  float field_of_view = Radians(50);
  bool is_firing = false;
  // A scope's mask takes its place.
  bool is_scoped = false;
};

struct Hud {
  bool is_shown = true;
  bool has_crosshair = true;
  float health = 1;
  uint32_t ammunition = 30;
  const char* message = nullptr;
  // The origin of the vehicle or plane that the soldier can get into.
  bool has_seat_in_reach = false;
  Vec3 seat_in_reach;
};

inline constexpr uint32_t kCapturePointCount = sizeof kCapturePointSites / sizeof(Site);
// The camp is a base: it has no letter and no place in the HUD's row of flags.
inline constexpr uint32_t kBaseCapturePoint = 2;
inline constexpr uint32_t kMaxSoldiers = 8;

struct World {
  // Without the island the frame is a plain backdrop for the overlay.
  bool shows_island = true;
  float seconds = 0;  // Moves the water, the clouds, the cloth and the boats.
  Camera camera;
  Vehicle vehicle;
  Plane plane;
  Flag flags[kCapturePointCount];
  Soldier soldiers[kMaxSoldiers];
  uint32_t soldier_count = 0;
  Weapon weapon;
  Hud hud;
  // Draws last, with the calls of canvas.h.
  void (*draw_overlay)() = nullptr;
  // The vertical blanks that a frame lasts at least.
  uint32_t present_interval = 1;
};

// Sets the GPU up and loads the scene. A title that never draws need not call it.
void StartDrawing();

// Draws and presents one frame, with the scene, camera and clock that the options may force. False
// when it was the last that they allow.
[[nodiscard]] bool DrawFrame(const World& world);

}  // namespace sample

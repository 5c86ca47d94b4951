/*
 * Each tick turns the stick's input into camera angles, a walked position and the angles that
 * shots and the eye use. TickSoldier moves the zoom blend, then Move turns the camera, copies its
 * angles into the mover and walks tick_position; ComputeAim last reads the angles back through the
 * Aim. SoldierEye and AimShot build on position and on those copied angles, so they show the last
 * tick's aim. PlaceSoldier has to run first, since it sets the aim_data and mover pointers that
 * the rest follow without a null test.
 */
#include "sample/title/game/soldier.h"

namespace sample {

struct AimData {
  Gap<0, 0x14> gap;
  float zoom_scale = 0.6f;
};

struct LookCamera {
  const AimData* aim_data = nullptr;
  Gap<0x4, 0x8> gap_1;
  // From 0 to 2 pi.
  float yaw = 0;
  float pitch = 0;
  Gap<0x10, 0x30> gap_2;
  float zoom_blend = 0;
  Gap<0x34, 0x38> gap_3;
  const void* second_pitch_limits = nullptr;
};
// The gaps hold each field at a fixed offset, so a field added or resized needs its neighbouring
// gap changed to match.
static_assert(offsetof(LookCamera, second_pitch_limits) == 0x38);

struct LookSettings {
  float time_step = 0;
  float stick_x = 0;
  float stick_y = 0;
  Gap<0xC, 0x14> gap_1;
  float highest_pitch_degrees = 80;
  float lowest_pitch_degrees = -80;
  Gap<0x1C, 0x54> gap_2;
  bool is_armed = true;
};
static_assert(offsetof(LookSettings, is_armed) == 0x54);

struct Mover {
  Gap<0, 0x8> gap;
  LookCamera* camera = nullptr;
  // The camera's angles when the last movement ended.
  float yaw = 0;
  float pitch = 0;
  float climb_speed = 0;
};

struct Aim {
  const Mover* mover = nullptr;
};

struct LocalSoldier {
  static constexpr uint8_t kOnFoot = 0x04;

  Gap<0, 0x120> gap_1;
  Aim aim;
  // What the aim computation last worked out.
  float aim_yaw = 0;
  float aim_pitch = 0;
  Gap<0x12C, 0x2E0> gap_2;
  // The host moves it between ticks, so the simulation keeps its own.
  Vec3 position;
  Gap<0x2EC, 0x3F8> gap_3;
  uint8_t state = kOnFoot;
  Vec3 tick_position;
  Transform eye;
  // Along the weapon's aim.
  Vec3 line_of_fire{0, 0, -1};
};
static_assert(offsetof(LocalSoldier, position) == 0x2E0 && offsetof(LocalSoldier, state) == 0x3F8);

extern "C" {
void TurnCamera(LookCamera* camera, const LookSettings* settings, bool scales_with_zoom);
void AssistAim(LookCamera* camera, const LookSettings* settings, bool is_on);
void Move(Mover* mover, const Concepts* concepts);
float ReadYaw(const Aim* aim);
float ReadPitch(const Aim* aim);
void ComputeAim(LocalSoldier* soldier);
void AimEye(LocalSoldier* soldier);
void AimWeapon(LocalSoldier* soldier);
}

CALL_RETURNING_TO(0x822B28FC, TurnLocalCamera, TurnCamera);
CALL_RETURNING_TO(0x822B290C, AssistLocalAim, AssistAim);
CALL_RETURNING_TO(0x8228C770, AimEyeOnFoot, AimEye);

namespace {

constexpr float kEyeHeight = 1.7f;
constexpr float kTurnRate = Radians(150);
constexpr float kWalkingSpeed = 4.5f;
constexpr float kSprintSpeed = 8;
constexpr float kJumpSpeed = 4.5f;
constexpr float kGravity = 12;
// A terrain height, not a depth below the feet: a step onto ground at -1 or lower is refused.
constexpr float kDeepestWading = -1;
constexpr float kZoomSeconds = 0.2f;
constexpr float kShotRange = 300;
constexpr float kShotStep = 0.5f;

constexpr AimData kAimData;
LookCamera look;
Mover mover{{}, &look};
LocalSoldier soldier;

// Drops whole turns from an angle: 2.5 pi is 1.25 turns, whose fraction 0.25 gives 0.5 pi.
float KeptPositive(float angle) { return 2 * kPi * Fraction(angle / (2 * kPi)); }

void Walk(Mover& moved, const Concepts& concepts) {
  const float seconds = concepts.tick_length;
  Vec3& position = soldier.tick_position;
  // Judged before the step, at the old place, so that the tick knows whether it began on the
  // ground.
  const bool stands = position.y <= TerrainHeight(position.x, position.z);
  // Forward is -z, hence the minus sign on the throttle.
  Vec3 wish{concepts.analog[kSideways], 0, -concepts.analog[kThrottle]};
  // Both axes at full give a length of 1.41, which would make diagonal walking faster. Shorter
  // wishes stay as they are, so a half-pushed stick walks at half speed.
  if (Length(wish) > 1) wish = Normalize(wish);
  const float speed = concepts.IsDown(kSprint) ? kSprintSpeed : kWalkingSpeed;
  const Vec3 next = position + Pose({}, moved.yaw).Turn(wish) * (speed * seconds);
  // A refused step is dropped whole, with no sliding along the shore; a jump still goes on
  // upwards.
  if (TerrainHeight(next.x, next.z) > kDeepestWading) position = next;

  const float ground = TerrainHeight(position.x, position.z);
  // In the air the climb speed is left to gravity. On the ground it is set afresh, which also
  // clears the falling speed left from a landing.
  if (stands) moved.climb_speed = concepts.WentDown(kJump) ? kJumpSpeed : 0;
  // Following the ground here keeps a soldier who walks downhill on the slope; otherwise each step
  // down would count as a fall.
  if (stands && moved.climb_speed == 0) {
    position.y = ground;
  } else {
    // Moves first and slows afterwards: at 30 ticks a second a jump rises 4.5 / 30 = 0.15 in its
    // first tick, 4.1 / 30 in the next, and peaks about 0.92 up.
    position.y = Max(position.y + moved.climb_speed * seconds, ground);
    moved.climb_speed -= kGravity * seconds;
  }
}

}  // namespace

// The turn rate shrinks with the zoom blend: at full stick it is 150 degrees a second unzoomed,
// and 150 * 0.6 = 90 fully zoomed.
ROUTINE_AT(0x822B0B18, void, TurnCamera)
(LookCamera* camera, const LookSettings* settings, bool scales_with_zoom) {
  const float zoom = scales_with_zoom ? camera->zoom_blend : 0;
  const float step =
      kTurnRate * settings->time_step * Mix(1.0f, camera->aim_data->zoom_scale, zoom);
  // With the stick at rest the yaw is not rewritten, so the wrapping's rounding can't shift it.
  if (settings->stick_x != 0) camera->yaw = KeptPositive(camera->yaw + settings->stick_x * step);
  // The clamp runs even without input, so a pitch outside the limits is brought back on the next
  // tick.
  camera->pitch =
      Clamp(camera->pitch + settings->stick_y * step, Radians(settings->lowest_pitch_degrees),
            Radians(settings->highest_pitch_degrees));
}

// Nobody on the island is worth aiming at.
ROUTINE_AT(0x822B0F40, void, AssistAim)(LookCamera*, const LookSettings*, bool) {}

ROUTINE_AT(0x82210C10, void, Move)(Mover* moved, const Concepts* concepts) {
  // Fields not set below keep their defaults, among them the pitch limits of -80 and 80 degrees.
  LookSettings settings;
  settings.time_step = concepts->tick_length;
  settings.stick_x = concepts->analog[kLookYaw];
  settings.stick_y = concepts->analog[kPitch];
  TurnLocalCamera(moved->camera, &settings, true);
  AssistLocalAim(moved->camera, &settings, true);
  // Copied after both camera calls, so that Walk and ComputeAim see this tick's final angles.
  moved->yaw = moved->camera->yaw;
  moved->pitch = moved->camera->pitch;
  Walk(*moved, *concepts);
}

ROUTINE_AT(0x82200FC8, float, ReadYaw)(const Aim* aim) { return aim->mover->yaw; }
ROUTINE_AT(0x82201068, float, ReadPitch)(const Aim* aim) { return aim->mover->pitch; }

ROUTINE_AT(0x822047F8, void, ComputeAim)(LocalSoldier* aiming) {
  aiming->aim_yaw = ReadYaw(&aiming->aim);
  aiming->aim_pitch = ReadPitch(&aiming->aim);
}

ROUTINE_AT(0x82201188, void, AimEye)(LocalSoldier* aiming) {
  aiming->eye = Pose(aiming->position + Vec3{0, kEyeHeight, 0}, aiming->aim_yaw, aiming->aim_pitch);
}

ROUTINE_AT(0x821F99B0, void, AimWeapon)(LocalSoldier* aiming) {
  aiming->line_of_fire = Pose({}, aiming->aim_yaw, aiming->aim_pitch).forward();
}

void PlaceSoldier(const Site& site) {
  // Clears the aim_data pointer along with the angles and the zoom, so the pointer must be set
  // again after it.
  look = {};
  look.aim_data = &kAimData;
  mover.yaw = look.yaw = KeptPositive(site.heading);
  mover.pitch = mover.climb_speed = 0;
  soldier.aim.mover = &mover;
  soldier.position = soldier.tick_position = Standing(site).position;
  ComputeAim(&soldier);
}

void SetSoldierOnFoot(bool is_on_foot) { soldier.state = is_on_foot ? LocalSoldier::kOnFoot : 0; }

Vec3 SoldierPosition() { return soldier.tick_position; }

void TickSoldier(const Concepts& concepts) {
  const float zoom_step = concepts.tick_length / kZoomSeconds;
  // A full raise or lowering takes 0.2 seconds, which is six ticks at 30 a second. It comes before
  // Move so that the turn rate uses this tick's blend.
  look.zoom_blend =
      Saturate(look.zoom_blend + (concepts.analog[kZoom] > 0.5f ? zoom_step : -zoom_step));
  Move(&mover, &concepts);
  // Discards whatever was written to position since the last tick.
  soldier.position = soldier.tick_position;
  ComputeAim(&soldier);
}

float SoldierYaw() { return soldier.aim_yaw; }
float SoldierPitch() { return soldier.aim_pitch; }
float SoldierZoom() { return look.zoom_blend; }

Transform SoldierEye() {
  // The eye is worked out anew for each call because position can change between ticks.
  AimEyeOnFoot(&soldier);
  return soldier.eye;
}

// Samples the line every 0.5 from the eye out to 300 and takes the first point at or under the
// terrain, so the landing can lie up to one step past the surface. When it returns false, landing
// holds the last sample, not a hit.
bool AimShot(Vec3& landing) {
  AimWeapon(&soldier);
  const Vec3 muzzle = soldier.position + Vec3{0, kEyeHeight, 0};
  for (float along = kShotStep; along <= kShotRange; along += kShotStep) {
    landing = muzzle + soldier.line_of_fire * along;
    if (landing.y <= TerrainHeight(landing.x, landing.z)) return true;
  }
  return false;
}

}  // namespace sample

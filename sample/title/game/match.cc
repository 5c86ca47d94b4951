/*
 * Keeps the local player's life in a match: whether he is alive, which seat he holds, his rounds
 * and the wait between shots. LoadLevel resets the world with the player dead, SpawnAt brings him
 * in, and KillLocalPlayer sends him back to the deploy screen. Each tick moves the effects and the
 * other players, and the local player too while he is alive. Once a frame, DescribeMatch turns
 * that state into the camera, the actors and the display.
 */
#include "sample/title/game/match.h"

#include <initializer_list>

#include "sample/title/base/clock.h"
#include "sample/title/base/file.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/game/account.h"
#include "sample/title/game/capture_points.h"
#include "sample/title/game/deploy.h"
#include "sample/title/game/effects.h"
#include "sample/title/game/screens.h"
#include "sample/title/game/soldier.h"
#include "sample/title/game/sound.h"
#include "sample/title/game/timing.h"
#include "sample/title/game/vehicles.h"
#include "sample/title/game/view.h"
#include "sample/title/game/weapon_view.h"

namespace sample {
namespace {

struct SeatInfo {
  const char* name;
  // In its craft.
  uint32_t number;
  Seat neighbour;
};

// In the order of Seat.
constexpr SeatInfo kSeats[] = {{"on foot", 0, Seat::kOnFoot},
                               {"driver", 0, Seat::kGunner},
                               {"gunner", 1, Seat::kDriver},
                               {"pilot", 0, Seat::kBombardier},
                               {"bombardier", 1, Seat::kPilot}};

constexpr float kReach = 5;
constexpr float kSecondsBetweenShots = 0.12f;
constexpr uint32_t kMagazine = 30;
constexpr float kAnnouncementSeconds = 3;

bool is_alive = false;
Seat seat = Seat::kOnFoot;
uint32_t ammunition = kMagazine;
float shot_wait = 0;
bool was_scoped = false;
const char* announcement = nullptr;
double announced_at = 0;

const SeatInfo& InfoOf(Seat which) { return kSeats[static_cast<uint32_t>(which)]; }

Vec3 LocalPosition() { return seat == Seat::kOnFoot ? SoldierPosition() : CraftOf(seat).position; }

void OpenLevelArchive() {
  const char* level = Option("level") ? Option("level") : "wake_island_s";
  const File archive(Text("game:\\dist\\xenon\\levels\\", level, "\\terrain-00.plbk").c_str());
  Report("level ", level, archive.is_open() ? " opened" : " has no archive");
}

// Changes of `seat` go through here, so that it agrees with the soldier's state and with the
// vehicle and seat number in the player record.
void TakeSeat(Seat taken) {
  seat = taken;
  const bool is_on_foot = seat == Seat::kOnFoot;
  SetSoldierOnFoot(is_on_foot);
  LocalPlayer().vehicle = is_on_foot ? nullptr : &CraftOf(seat);
  LocalPlayer().seat = InfoOf(seat).number;
  if (!is_on_foot) TickVehicleCamera(seat);
  if (seat == Seat::kDriver) Unlock(Achievement::kDriver);
  if (seat == Seat::kGunner) Unlock(Achievement::kGunner);
  Report("seat ", InfoOf(seat).name);
}

// Only the driver's and the pilot's seats are tried, in that order, so the driver's wins when both
// are within reach. On foot stands for no seat.
Seat SeatInReach() {
  for (const Seat each : {Seat::kDriver, Seat::kPilot}) {
    if (Length(CraftOf(each).position - SoldierPosition()) < kReach) return each;
  }
  return Seat::kOnFoot;
}

void EnterOrLeave() {
  if (seat == Seat::kOnFoot) {
    if (SeatInReach() != Seat::kOnFoot) TakeSeat(SeatInReach());
    return;
  }
  const Craft& craft = CraftOf(seat);
  const Vec3 beside = craft.pose.Apply({-2.5f, 0, 0});
  const float ground = TerrainHeight(beside.x, beside.z);
  // The spot must have ground no lower than -0.9 and lie at most 3 above it: over ground at 10, a
  // spot at 13 will do and one at 14 will not.
  if (ground < -0.9f || beside.y > ground + 3) return Announce("NO FOOTING HERE");
  // Moved before the seat changes, since LocalPosition and the camera use the soldier's place as
  // soon as `seat` says on foot.
  PlaceSoldier({beside.x, beside.z, craft.heading});
  TakeSeat(Seat::kOnFoot);
}

void ReportShot() {
  --ammunition;
  Vec3 landing;
  if (!AimShot(landing)) return Report("shot flies off");
  Report("shot lands at ", landing.x, ' ', landing.y, ' ', landing.z);
}

void UseWeapon(const Concepts& concepts) {
  if (concepts.WentDown(kSwitchWeapon)) Report("weapon ", SwitchWeapon());
  if (concepts.WentDown(kReload)) ammunition = kMagazine;
  shot_wait = Max(shot_wait - concepts.tick_length, 0.0f);
  // Rounds are counted on foot only, so an empty magazine does not stop a craft's weapon.
  const bool has_rounds = ammunition > 0 || seat != Seat::kOnFoot;
  // Max leaves the wait at exactly 0, so a held trigger fires again on the first tick after the
  // 0.12 seconds have run out.
  if (concepts.analog[kFire] > 0.5f && shot_wait == 0 && has_rounds) {
    shot_wait = kSecondsBetweenShots;
    if (seat == Seat::kOnFoot) ReportShot();
    Shake();
    PlayNote(SoundCategory::kEffects, 110, 0.1f);
    Unlock(Achievement::kFirstShot);
  }
  Rumble(shot_wait > 0 ? 1 : 0);
}

void TickLocalPlayer(const Pad& pad) {
  const Concepts& concepts = MapLocalPad(pad, seat);
  TickVehicles(seat, concepts);
  // Compares craft and not seats, so anyone in the pilot's craft dies with it. The return matters,
  // as the concepts were mapped for the seat that has just been lost.
  if (TakePlaneCrash() && LocalPlayer().vehicle == &CraftOf(Seat::kPilot)) return KillLocalPlayer();
  seat == Seat::kOnFoot ? TickSoldier(concepts) : TickVehicleCamera(seat);
  UseWeapon(concepts);
  Capture(LocalPosition());
  // Seats change last, so the rest of the tick runs with the seat for which the pad was mapped.
  if (concepts.WentDown(kEnterOrLeave)) {
    EnterOrLeave();
  } else if (concepts.WentDown(kChangeSeat) && seat != Seat::kOnFoot) {
    TakeSeat(InfoOf(seat).neighbour);
  }
}

const char* Message() {
  if (announcement && Seconds() - announced_at < kAnnouncementSeconds) return announcement;
  if (seat != Seat::kOnFoot) return nullptr;
  if (SeatInReach() != Seat::kOnFoot) return "B (E) TO GET IN";
  return ammunition == 0 ? "X (R) TO RELOAD" : nullptr;
}

// Raised all the way, a scope takes the place of the gun.
bool LooksThroughScope() {
  const bool is_scoped = is_alive && seat == Seat::kOnFoot && HoldsScope() && SoldierZoom() == 1;
  if (is_scoped != was_scoped) Report(is_scoped ? "scope raised" : "scope lowered");
  was_scoped = is_scoped;
  return is_scoped;
}

Camera LocalCamera(bool is_scoped) {
  constexpr Transform kOverlook = Pose({90, 45, 190}, Radians(-24), Radians(-14));
  if (!is_alive) return ViewFrom(kOverlook, 0);
  Camera camera = is_scoped               ? ViewThroughScope(SoldierEye())
                  : seat == Seat::kOnFoot ? ViewFrom(SoldierEye(), SoldierZoom())
                                          : ViewFromSeat(VehicleCameraPose());
  // Multiplied on the right, so the shake turns the view about the camera itself. The overlook of
  // a dead player has already returned and stays still.
  camera.pose = camera.pose * ShakeMove();
  return camera;
}

}  // namespace

ROUTINE_AT(0x82700200, void, AddScore)(const char* event, float points) {
  Report("score ", event, ' ', points);
}

void LoadLevel() {
  OpenLevelArchive();
  ResetPlayers();
  ResetVehicles();
  ResetCapturePoints();
  is_alive = false;
  StartTicks();
}

void TickMatch(const Pad& pad) {
  TickEffects();
  TickPlayers();
  if (is_alive) TickLocalPlayer(pad);
}

void DescribeMatch(World& world) {
  const bool is_scoped = LooksThroughScope();
  world.camera = LocalCamera(is_scoped);
  DescribeVehicles(world);
  DescribePlayers(world);
  for (uint32_t i = 0; i < kCapturePointCount; ++i) world.flags[i] = DescribeFlag(i);
  world.weapon.is_shown = seat == Seat::kOnFoot;
  world.weapon.field_of_view = WeaponFieldOfView(seat == Seat::kOnFoot, SoldierZoom());
  // True for the first half of the wait, while more than 0.06 of the 0.12 seconds are left, so
  // that it goes off between shots even in steady fire.
  world.weapon.is_firing = shot_wait > kSecondsBetweenShots / 2;
  world.weapon.is_scoped = is_scoped;
  world.hud.has_crosshair = seat != Seat::kDriver;
  world.hud.ammunition = ammunition;
  world.hud.message = Message();
  if (seat == Seat::kOnFoot && SeatInReach() != Seat::kOnFoot) {
    world.hud.has_seat_in_reach = true;
    world.hud.seat_in_reach = CraftOf(SeatInReach()).position;
  }
}

void SpawnAt(const Site& site) {
  is_alive = true;
  ammunition = kMagazine;
  PlaceSoldier(site);
  // Asked before Show changes the screen: a spawn from the deploy screen dazes, one straight from
  // loading does not.
  if (CurrentScreen() == Screen::kDeploy) Daze();
  Seat first_seat = Seat::kOnFoot;
  for (const SeatInfo& info : kSeats) {
    // The place in kSeats is the value of the Seat, so `seat gunner` matches index 2 and gives
    // Seat::kGunner.
    if (Option("seat") && Equal(Option("seat"), info.name)) first_seat = Seat(&info - kSeats);
  }
  TakeSeat(first_seat);
  Unlock(Achievement::kAshore);
  AddScore("CQ_StringForDeploy", 10);
  Show(Screen::kMatch);
}

void ResumeMatch() { is_alive ? Show(Screen::kMatch) : OpenDeployScreen(); }

void KillLocalPlayer() {
  if (!ShowsLevel(CurrentScreen())) return;
  is_alive = false;
  // Also clears the vehicle in the player record, which would otherwise still point at the craft.
  TakeSeat(Seat::kOnFoot);
  OpenDeployScreen();
}

void SelectTeam(uint32_t team) {
  // SideOf takes team 0 for none, so only 1 and 2 can be chosen.
  if (!ShowsLevel(CurrentScreen()) || (team != 1 && team != 2)) return;
  LocalPlayer().team = team;
  Report("team ", team);
  LeaveSquad();
  KillLocalPlayer();
}

void Announce(const char* text) {
  announcement = text;
  announced_at = Seconds();
}

void ReportLocalPlayer() {
  const Vec3 at = LocalPosition();
  Report("player at ", at.x, ' ', at.y, ' ', at.z, " yaw ", SoldierYaw(), " pitch ",
         SoldierPitch());
}

}  // namespace sample

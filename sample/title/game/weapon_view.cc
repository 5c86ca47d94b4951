/*
 * Works out the field of view that the held weapon is drawn with, through a chain of records: a
 * view's slot points to a weapon, whose data points to its name and zoom levels. WeaponFieldOfView
 * fills slot 0 and the weapon's blend, then UpdateWeaponView reads them back through the small
 * accessors. SwitchWeapon changes which weapon the next such call uses.
 */
#include "sample/title/game/weapon_view.h"

#include "sample/maths/maths.h"
#include "sample/title/base/fixed_address.h"

namespace sample {

// Records as the host reads them.
struct ZoomLevel {
  Gap<0, 0x30> gap;
  uint32_t foreground_blur;  // A filter, 1 to 8; 0 is none.
};

struct ZoomData {
  Gap<0, 0x50> gap_1;
  uint32_t level_count;
  Gap<0x54, 0x58> gap_2;
  ZoomLevel* const* levels;
};

struct WeaponData {
  Gap<0, 0xC> gap_1;
  // Not terminated.
  const char* name_begin;
  const char* name_end;
  Gap<0x14, 0xE4> gap_2;
  const ZoomData* zoom;
};

struct WeaponZoom {
  float blend = 0;
};

struct HeldWeapon {
  Gap<0, 4> gap;
  const WeaponData* data;
  WeaponZoom zoom;
};

struct WeaponView {
  HeldWeapon* slots[2];
};

extern "C" {
HeldWeapon* HeldWeaponOf(const WeaponView* view, uint32_t slot);
const WeaponZoom* ZoomOf(const HeldWeapon* weapon);
float ZoomBlend(const WeaponZoom* zoom);
float UpdateWeaponView(const WeaponView* view);
}

namespace {

constexpr float kOwnDegrees = 50;
// As much narrower as the eye's own view when the weapon is raised.
constexpr float kRaisedDegrees = kOwnDegrees * 33 / 55;

constexpr char kThompson[] = "thompson";
ZoomLevel zoom_levels[] = {{{}, 2}, {{}, 3}};
ZoomLevel* const kZoomLevelList[] = {&zoom_levels[0], &zoom_levels[1]};
// The count must match the length of the list beside it.
constexpr ZoomData kZoomData{{}, 2, {}, kZoomLevelList};

// Its scope shows the world sharp.
constexpr char kRifle[] = "rifle";
ZoomLevel scope_levels[] = {{{}, 0}};
ZoomLevel* const kScopeLevelList[] = {&scope_levels[0]};
constexpr ZoomData kScopeData{{}, 1, {}, kScopeLevelList};

// The end pointer leaves out the closing zero: "thompson" takes 9 bytes and its end is at 8.
constexpr WeaponData kWeapons[] = {
    {{}, kThompson, kThompson + sizeof kThompson - 1, {}, &kZoomData},
    {{}, kRifle, kRifle + sizeof kRifle - 1, {}, &kScopeData},
};
// Must match the rifle's place in both kWeapons and held_weapons.
constexpr uint32_t kRifleIndex = 1;

HeldWeapon held_weapons[] = {{{}, &kWeapons[0], {}}, {{}, &kWeapons[1], {}}};
uint32_t held = 0;
WeaponView weapon_view;

}  // namespace

// Slot 0 is the weapon in the hands.
ROUTINE_AT(0x821EE7F0, HeldWeapon*, HeldWeaponOf)(const WeaponView* view, uint32_t slot) {
  // Slot 1 is never filled here, so it gives null just as a slot out of range does.
  return slot < 2 ? view->slots[slot] : nullptr;
}

ROUTINE_AT(0x825835B0, const WeaponZoom*, ZoomOf)(const HeldWeapon* weapon) {
  return &weapon->zoom;
}

ROUTINE_AT(0x821F9318, float, ZoomBlend)(const WeaponZoom* zoom) { return Saturate(zoom->blend); }

// In degrees.
ROUTINE_AT(0x821FAAF0, float, UpdateWeaponView)(const WeaponView* view) {
  const HeldWeapon* weapon = HeldWeaponOf(view, 0);
  // Empty hands give 0 degrees, so WeaponFieldOfView returns 0 as well.
  if (weapon == nullptr) return 0;
  return Mix(kOwnDegrees, kRaisedDegrees, ZoomBlend(ZoomOf(weapon)));
}

float WeaponFieldOfView(bool is_held, float zoom) {
  HeldWeapon& weapon = held_weapons[held];
  weapon_view.slots[0] = is_held ? &weapon : nullptr;
  // Written even when the weapon isn't held, so no old blend remains when it comes back into the
  // hands.
  weapon.zoom.blend = zoom;
  return Radians(UpdateWeaponView(&weapon_view));
}

const char* SwitchWeapon() {
  // Steps round the list: 0, 1, then 0 again.
  held = (held + 1) % (sizeof held_weapons / sizeof held_weapons[0]);
  // The record doesn't promise a closing zero, but these names are string arrays that have one, so
  // the result works as a C string.
  return held_weapons[held].data->name_begin;
}

bool HoldsScope() { return held == kRifleIndex; }

}  // namespace sample

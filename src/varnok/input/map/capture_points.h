// The level's capture points, with letters that are the same in every match, and what the game's
// HUD last drew on its map. All is empty outside a match. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "varnok/input/flags/flags.h"
#include "varnok/input/map/icon_atlas.h"

namespace varnok {

struct CapturePoint {
  uint32_t address = 0;
  int32_t id = 0;
  // Its place in the game's own list.
  uint32_t read_index = 0;
  std::string name;
  // x and z are the ground plane.
  float x = 0, y = 0, z = 0;
  bool lettered = false;
  // 0 for A; -1 for none.
  int32_t letter = -1;
  // The game's team number, 1 or 2; 0 for nobody.
  int32_t owner_team = 0;
  // As the HUD has just shown it: 0 neutral, 1 the player's own, 2 the enemy's; -1 when it has not.
  int32_t hud_team = -1;
  bool blink = false;
};

struct MapIcon {
  float x = 0, z = 0;
  // In fractions of the icon atlas.
  float left = 0, top = 0, right = 0, bottom = 0;
  // A capture point's flag, which a map draws from the point instead.
  bool is_flag_picture = false;
};

// Those with a letter first, in its order.
std::vector<CapturePoint> CapturePoints();
// Those of the last third of a second, in the order in which the game drew them.
std::vector<MapIcon> MapIcons();
// "Airfield" for "CQ_MP_WAKE_AIRFIELD".
std::string CapturePointTitle(const std::string& name);

// The rest is for the hook of the icon look-up. Whatever takes `base` reads the points anew when
// that is due.

struct FlagState {
  int32_t team = 0;
  bool blink = false;
};

// Empty unless the nearest lettered point is within 20 units and its letter has a picture.
std::optional<int> LetterNear(const uint8_t* base, float x, float z);
// Empty unless a row of `row_length` flags has one for each lettered point.
std::optional<int32_t> OwnerInFlagRow(const uint8_t* base, uint32_t row_length, uint32_t letter);

// A note lasts half a second.
void NoteFlagState(int letter, FlagState state);
std::optional<FlagState> RecentFlagState(int letter);

// Replaces the icon that this element of the game's map drew before.
void NoteMapIcon(uint32_t element, const MapIcon& icon);

// At each pad read: reads the points anew when that is due, and forgets them outside a match.
void CapturePointsTick(const uint8_t* base, bool in_match);

}  // namespace varnok

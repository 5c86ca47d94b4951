/*
 * Finds the part of the icon atlas that a flag is drawn with. Every lookup ends in LookUpIcon,
 * which searches a sheet for an icon's number. The minimap, the markers and the row reach it
 * through entries of their own, which pass extra values in registers and call it from a fixed
 * return address. Static records, one for each capture point, give the minimap and the markers an
 * address that stays valid after the call.
 */
#include "sample/title/scene/icons.h"

#include "sample/title/base/fixed_address.h"

namespace sample {

// Shares of the atlas's size, as the host reads them.
struct IconRect {
  float left, top, right, bottom;
};

struct IconPlace {
  uint32_t icon;
  // Texels.
  uint32_t x, y, width, height;
};

struct IconSheet {
  const IconPlace* places;
  uint32_t count;
};

struct HudClock {
  float seconds;
};

// The place of a minimap element is its anchor less these.
struct MinimapElement {
  float x = 0;
  float y = 0;
  float z = 0;
  Gap<0xC, 0x30> gap;
  uint32_t anchor = 0;
};
// Whoever holds the anchor's address finds x, y and z at 0x30, 0x2C and 0x28 bytes before it. A
// field added or resized above would break that.
static_assert(offsetof(MinimapElement, anchor) == 0x30);

struct WorldMarker {
  Gap<0, 0x40> gap;
  float x = 0;
  float y = 0;
  float z = 0;
};
// A marker is passed by its own address, with its position from 0x40 on, so the gap has to keep
// its size.
static_assert(offsetof(WorldMarker, z) == 0x48);

extern "C" {
uint32_t LookUpIcon(const IconSheet* sheet, uint32_t icon, const HudClock* clock, IconRect* rect,
                    uint32_t blinks);
uint32_t LookUpMinimapIcon(const IconSheet* sheet, uint32_t icon, const HudClock* clock,
                           IconRect* rect, uint32_t blinks, const uint32_t* anchor);
uint32_t LookUpMarkerIcon(const IconSheet* sheet, uint32_t icon, const HudClock* clock,
                          IconRect* rect, uint32_t blinks, const WorldMarker* marker);
uint32_t LookUpRowIcon(const IconSheet* sheet, uint32_t icon, const HudClock* clock, IconRect* rect,
                       uint32_t blinks, uint32_t count, uint32_t index);
}

// The minimap's element is in r28, the marker in r31, and the row's count and index in r28 and r31.
CALL_RETURNING_TO(0x824356FC, LookUpMinimapIconHere, LookUpIcon);
// By the PowerPC calling convention the sixth argument arrives in r8 and the seventh in r9.
// LookUpIcon takes only five, so the moves carry the others past it in r28 and r31.
CALL_AFTER_MOVES(LookUpMinimapIcon, "mr 28, 8", LookUpMinimapIconHere);
CALL_RETURNING_TO(0x8246FCE8, LookUpMarkerIconHere, LookUpIcon);
CALL_AFTER_MOVES(LookUpMarkerIcon, "mr 31, 8", LookUpMarkerIconHere);
CALL_RETURNING_TO(0x824580EC, LookUpRowIconHere, LookUpIcon);
CALL_AFTER_MOVES(LookUpRowIcon, "mr 28, 8; mr 31, 9", LookUpRowIconHere);

namespace {

constexpr float kAtlasWidth = 512, kAtlasHeight = 256;

// Neutral, own and enemy follow each other.
constexpr uint32_t kSmallFlag = 137, kBigFlag = 140, kNoFlag = 143;

constexpr IconPlace kPlaces[] = {
    {kSmallFlag, 373, 58, 20, 14},
    {kSmallFlag + 1, 352, 136, 20, 14},
    {kSmallFlag + 2, 373, 72, 20, 14},
    {kBigFlag, 288, 130, 32, 32},
    {kBigFlag + 1, 328, 32, 32, 32},
    {kBigFlag + 2, 241, 212, 32, 32},
    // Nothing is painted there.
    {kNoFlag, 352, 116, 20, 20},
};
constexpr IconSheet kSheet{kPlaces, sizeof kPlaces / sizeof *kPlaces};

MinimapElement minimap_elements[kCapturePointCount];
WorldMarker world_markers[kCapturePointCount];

// Relies on the values of Team running in the same order as the icons: from kBigFlag, value 2
// gives 142.
constexpr uint32_t IconOf(uint32_t first, Team team) { return first + static_cast<uint32_t>(team); }

Box ToBox(const IconRect& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// Unknown icons leave the rectangle alone.
ROUTINE_AT(0x826A4E48, uint32_t, LookUpIcon)
(const IconSheet* sheet, uint32_t icon, const HudClock* clock, IconRect* rect, uint32_t blinks) {
  // A blinking flag is away for every other quarter of a second.
  if (blinks && Floor(clock->seconds * 4) % 2 == 1) icon = kNoFlag;
  // The first match wins. The place 288, 130 of 32 x 32 texels becomes left 0.5625, top 0.508,
  // right 0.625 and bottom 0.633.
  for (uint32_t i = 0; i < sheet->count; ++i) {
    const IconPlace& place = sheet->places[i];
    if (place.icon != icon) continue;
    *rect = {place.x / kAtlasWidth, place.y / kAtlasHeight, (place.x + place.width) / kAtlasWidth,
             (place.y + place.height) / kAtlasHeight};
    return 1;
  }
  return 0;
}

Box MinimapFlagIcon(uint32_t point, Vec3 position, const Flag& flag, float seconds) {
  MinimapElement& element = minimap_elements[point];
  element.x = position.x;
  element.y = position.y;
  element.z = position.z;
  // The time matters only while the flag blinks: at 0.3 seconds Floor(1.2) is odd and the flag is
  // away, at 0.5 it is back.
  const HudClock clock{seconds};
  // Starts at zero because a lookup that finds nothing does not write it; the result is then an
  // empty box.
  IconRect rect{};
  // Passes the address of the anchor, not of the element. The position has to be stored before
  // this call to be found from there.
  LookUpMinimapIcon(&kSheet, IconOf(kSmallFlag, flag.owner), &clock, &rect, IsBlinking(flag),
                    &element.anchor);
  return ToBox(rect);
}

Box MarkerFlagIcon(uint32_t point, Vec3 position, const Flag& flag) {
  WorldMarker& marker = world_markers[point];
  marker.x = position.x;
  marker.y = position.y;
  marker.z = position.z;
  // The clock is not read when `blinks` is false, so any time will do.
  const HudClock clock{};
  IconRect rect{};
  LookUpMarkerIcon(&kSheet, IconOf(kBigFlag, flag.owner), &clock, &rect, false, &marker);
  return ToBox(rect);
}

Box RowFlagIcon(uint32_t index, uint32_t count, const Flag& flag) {
  const HudClock clock{};
  IconRect rect{};
  LookUpRowIcon(&kSheet, IconOf(kBigFlag, flag.owner), &clock, &rect, false, count, index);
  return ToBox(rect);
}

Box DeployFlagIcon(Team owner) {
  const HudClock clock{};
  IconRect rect{};
  // Called directly, without an entry of its own, since there is no record or row to pass along.
  LookUpIcon(&kSheet, IconOf(kSmallFlag, owner), &clock, &rect, false);
  return ToBox(rect);
}

}  // namespace sample

/*
 * Keeps the owner and the height of each flag, and moves them while the local player is near.
 * ResetCapturePoints has to run first, because it links each point to the component that holds its
 * position. Capture then runs once a tick and passes the points in reach to Hoist, which awards
 * scores and achievements at the bottom and at the top. The same objects can also be reached
 * through `current_level`, in a list chosen by kind.
 */
#include "sample/title/game/capture_points.h"

#include "sample/title/game/account.h"
#include "sample/title/game/match.h"
#include "sample/title/game/players.h"
#include "sample/title/game/sound.h"
#include "sample/title/game/timing.h"

namespace sample {

// The gaps hold each field at a fixed offset, so a new field must take its bytes out of a gap.
struct CaptureComponent {
  uint32_t type = 0x8205CF60;
  Gap<0x4, 0x60> gap_1;
  Vec3 position;
  Gap<0x6C, 0xA4> gap_2;
  int32_t id = 0;
  Gap<0xA8, 0x11C> gap_3;
  const char* name = nullptr;
  Gap<0x120, 0x12E> gap_4;
  bool is_shown = true;
  Gap<0x12F, 0x135> gap_5;
  // A base has no letter.
  bool is_base = false;
};
static_assert(offsetof(CaptureComponent, is_base) == 0x135);

struct CapturePoint {
  uint32_t type = 0x8200AD70;
  Gap<0x4, 0x14> gap_1;
  CaptureComponent* component = nullptr;
  Gap<0x18, 0x78> gap_2;
  // A team's number, or 0 for nobody.
  uint32_t owner = 0;
  float raised = 1;
};
static_assert(offsetof(CapturePoint, owner) == 0x78);

// The level keeps a list for each kind of object.
struct alignas(16) ObjectList {
  CapturePoint* const* begin = nullptr;
  CapturePoint* const* end = nullptr;
};

struct LevelObjects {
  Gap<0, 0x30A4> gap;
  const ObjectList* lists = nullptr;
};

struct Level {
  uint32_t reserved = 0;
  LevelObjects* objects = nullptr;
};

constexpr uint16_t kCapturePointKind = 1;
DATA_AT(0x82AF3AE0) Level* current_level = nullptr;
DATA_AT(0x82D54904) uint16_t capture_point_kind = kCapturePointKind;

namespace {

struct Start {
  const char* name;
  int32_t id;
  uint32_t owner;
};

constexpr Start kStarts[kCapturePointCount] = {
    {"Airstrip", 7, 0}, {"West shore", 3, 2}, {"Camp", 1, 1}};
constexpr float kCaptureRadius = 9;
constexpr float kSecondsToHoist = 3;

CaptureComponent components[kCapturePointCount];
CapturePoint points[kCapturePointCount];
CapturePoint* const listed[] = {&points[0], &points[1], &points[2]};
// The kind is the index, so the list for kind 0 stays empty.
const ObjectList lists[kCapturePointKind + 1] = {{}, {listed, listed + kCapturePointCount}};
LevelObjects objects{{}, lists};
Level level{0, &objects};

void Celebrate() {
  AddScore("CQ_StringForFlagCapture", 100);
  Announce("FLAG CAPTURED");
  PlayNote(SoundCategory::kVoices, 523, 0.8f);
  Unlock(Achievement::kFlagRaised);
  for (const CapturePoint& point : points) {
    if (point.owner != LocalPlayer().team) return;
  }
  Unlock(Achievement::kWholeIsland);
}

// Another's flag comes down before the player's goes up.
void Hoist(CapturePoint& point) {
  // Three seconds for the full height, so another team's raised flag takes about six: three down
  // and three up. A flag without an owner starts raised too and must also come down.
  const float step = TickLength() / kSecondsToHoist;
  if (point.owner != LocalPlayer().team) {
    point.raised = Max(point.raised - step, 0.0f);
    if (point.raised > 0) return;
    // Has to look at the old owner before the next line replaces it; a flag that was nobody's
    // earns nothing here.
    if (point.owner != 0) AddScore("CQ_StringForFlagNeutralize", 50);
    point.owner = LocalPlayer().team;
  } else if (point.raised < 1) {
    point.raised = Min(point.raised + step, 1.0f);
    // Min gives exactly 1 at the top, so the comparison holds. A full flag no longer enters this
    // branch, so each raising is celebrated once.
    if (point.raised == 1) Celebrate();
  }
}

}  // namespace

void ResetCapturePoints() {
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    components[i].position = Standing(kCapturePointSites[i]).position;
    components[i].id = kStarts[i].id;
    components[i].name = kStarts[i].name;
    components[i].is_base = i == kBaseCapturePoint;
    points[i].component = &components[i];
    points[i].owner = kStarts[i].owner;
    points[i].raised = 1;
  }
  current_level = &level;
}

void Capture(Vec3 position) {
  for (CapturePoint& point : points) {
    if (Length(point.component->position - position) < kCaptureRadius) Hoist(point);
  }
}

Flag DescribeFlag(uint32_t index) { return {SideOf(points[index].owner), points[index].raised}; }

}  // namespace sample

/*
 * Runs the screen where the player picks a kit and a place to spawn. The choice lives in `card`
 * and `spawn_point`; each change is also sent as a Flash command, and DrawDeployScreen draws from
 * the same two variables. OpenDeployScreen keeps the last card but goes back to spawning with the
 * squad. Pressing A only sends a command, while Deploy is what puts the player in the world.
 */
#include "sample/title/game/deploy.h"

#include "sample/title/base/clock.h"
#include "sample/title/base/fixed_address.h"
#include "sample/title/base/options.h"
#include "sample/title/base/text.h"
#include "sample/title/game/capture_points.h"
#include "sample/title/game/flash.h"
#include "sample/title/game/match.h"
#include "sample/title/game/pad.h"
#include "sample/title/game/screens.h"
#include "sample/title/game/widgets.h"
#include "sample/title/scene/gpu.h"
#include "sample/title/scene/icons.h"

namespace sample {

struct DeployMap {
  // Stage units for a texel of the icon atlas.
  float icon_scale;
};

struct MapObject {
  Gap<0, 0x70> gap;
  float x = 0;
  float y = 0;
  float z = 0;
};
static_assert(offsetof(MapObject, z) == 0x78);

extern "C" void PlaceMapIcon(const DeployMap* map, Box* place, const MapObject* object,
                             const Box* picture);

namespace {

// The kit's number is sent, not the card's index: the middle card is index 1 but kit 0.
struct KitCard {
  const char* label;
  int32_t kit;
  Box box;
};

// The host's pointer knows these places.
constexpr KitCard kCards[] = {{"Engineer", 1, {102, 217, 149, 280}},
                              {"Rifleman", 0, {257, 217, 149, 280}},
                              {"Scout", 2, {412, 217, 149, 280}}};
constexpr Box kSpawnModeButton{92, 530, 226, 32};
constexpr Box kEnterButton{92, 572, 168, 30};
constexpr Box kBackButton{92, 612, 96, 30};
constexpr Box kMap{623, 119, 557, 378};

constexpr int32_t kCardCount = sizeof kCards / sizeof *kCards;
constexpr int32_t kPointCount = kCapturePointCount;
// Lies just before point 0, so a search forward from it tries point 0 first.
constexpr int32_t kWithSquad = -1;

int32_t card = 1;
int32_t spawn_point = kWithSquad;
double weapon_sent_at = -1;

bool IsUp() { return CurrentScreen() == Screen::kDeploy; }

// Spawn points count the flags from the last.
uint32_t FlagOf(int32_t point) { return kPointCount - 1 - point; }

// Clamped, so stepping past either end stays on the last card there.
void SelectCard(int32_t index) {
  card = Clamp(index, 0, kCardCount - 1);
  FlashCommand("selectKit", Text(kCards[card].kit).c_str());
}

void SelectSpawnPoint(int32_t point) {
  spawn_point = point;
  FlashCommand("selectSpawnPoint", Text(point).c_str());
}

// Takes the next point in `direction`, 1 or -1, whose flag is not hostile; unowned ones count as
// open. Adding the count keeps the remainder from going negative: from point 0 backwards, (0 - 1 +
// 3) % 3 is 2. The last try is the starting point itself, and if all are hostile the selection
// stays as it was.
void SelectOpenPointAfter(int32_t point, int direction) {
  for (int32_t tries = 0; tries < kPointCount; ++tries) {
    point = (point + direction + kPointCount) % kPointCount;
    if (DescribeFlag(FlagOf(point)).owner != Team::kHostile) return SelectSpawnPoint(point);
  }
}

constexpr DeployMap kDeployMap{1};
MapObject map_objects[kPointCount];

void DrawFlag(int32_t point) {
  const Site& site = kCapturePointSites[FlagOf(point)];
  MapObject& object = map_objects[point];
  object.x = site.x;
  object.z = site.z;
  const Box picture = DeployFlagIcon(DescribeFlag(FlagOf(point)).owner);
  Box place;
  PlaceMapIcon(&kDeployMap, &place, &object, &picture);
  if (point == spawn_point) {
    // Drawn before the icon, so only a frame 4 units wide shows around it.
    FillBox({place.x - 4, place.y - 4, place.width + 8, place.height + 8}, kAccent);
  }
  DrawPicture(*gpu.texture(TextureId::kIcons), place, picture);
}

}  // namespace

// The icon is centred on the object's place on the map, in stage units.
ROUTINE_AT(0x8241FA58, void, PlaceMapIcon)
(const DeployMap* map, Box* place, const MapObject* object, const Box* picture) {
  constexpr float kAtlasWidth = 512, kAtlasHeight = 256;
  // Turns the world by about 20 degrees and scales it to about 0.332 stage units per world unit.
  // The world's origin lands on 920.03, 358.16, and an object at x 100, z 0 on about 951.2, 346.8.
  // Height plays no part.
  const float x = 0.31191f * object->x + 0.113804f * object->z + 920.03f;
  const float y = -0.113804f * object->x + 0.31191f * object->z + 358.16f;
  // The picture's size is a fraction of the atlas, so a width of 0.0625 at scale 1 gives 32 units.
  const float width = picture->width * kAtlasWidth * map->icon_scale;
  const float height = picture->height * kAtlasHeight * map->icon_scale;
  *place = {x - width / 2, y - height / 2, width, height};
}

void OpenDeployScreen() {
  Show(Screen::kDeploy);
  SelectCard(card);
  SelectSpawnPoint(kWithSquad);
}

void UpdateDeployScreen() {
  if (WasPressed(kButtonDpadLeft)) SelectCard(card - 1);
  if (WasPressed(kButtonDpadRight)) SelectCard(card + 1);
  if (WasPressed(kButtonDpadUp)) StepSpawnPoint(-1);
  if (WasPressed(kButtonDpadDown)) StepSpawnPoint(1);
  if (WasPressed(kButtonY)) ToggleSpawnMode();
  // A wins if both A and B were pressed in the same tick.
  if (WasPressed(kButtonA)) {
    FlashCommand("doSpawn");
  } else if (WasPressed(kButtonB | kButtonStart)) {
    FlashCommand("enterMenu", "0");
    Show(Screen::kPause);
  }
}

void SendDeployWeapon() {
  const float every = NumberOption("deploy_weapon_every", 0);
  if (every <= 0 || !IsUp()) return;
  // A negative time means nothing was sent yet, so the first command goes out at once. The time
  // outlives the screen, so reopening it within the interval still waits.
  if (weapon_sent_at >= 0 && Seconds() - weapon_sent_at < every) return;
  weapon_sent_at = Seconds();
  FlashCommand("selectWeapon", "0");
}

void DrawDeployScreen() {
  DrawVeil(0.65f);
  DrawText("DEPLOY", kCards[0].box.x, kMap.y, 64);
  for (const KitCard& each : kCards) DrawButton(each.box, each.label, &each == &kCards[card]);
  DrawButton(kSpawnModeButton, spawn_point == kWithSquad ? "Y  With the squad" : "Y  At a flag",
             false);
  DrawButton(kEnterButton, "A  Enter", true);
  DrawButton(kBackButton, "B  Back", false);
  FillBox(kMap, kPanel);
  for (int32_t point = 0; point < kPointCount; ++point) DrawFlag(point);
}

void ToggleSpawnMode() {
  if (!IsUp()) return;
  // With every flag hostile, the search finds nothing and the player stays with the squad.
  spawn_point == kWithSquad ? SelectOpenPointAfter(kWithSquad, 1) : SelectSpawnPoint(kWithSquad);
}

void StepSpawnPoint(int direction) {
  if (IsUp() && spawn_point != kWithSquad) SelectOpenPointAfter(spawn_point, direction);
}

void Deploy() {
  if (!IsUp()) return;
  if (spawn_point == kWithSquad) return SpawnAt(kSpawnSite);
  constexpr float kBehindThePole = 6;
  const Site& flag = kCapturePointSites[FlagOf(spawn_point)];
  SpawnAt({flag.x, flag.z + kBehindThePole, Radians(10)});
}

}  // namespace sample

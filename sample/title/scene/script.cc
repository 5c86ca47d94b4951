#include "sample/title/scene/script.h"

#include "sample/title/base/options.h"
#include "sample/title/base/text.h"

namespace sample {
namespace {

// Where the camera is at a frame, as a move from where it starts.
struct Waypoint {
  uint32_t frame;
  Vec3 position;
  float degrees;
};

// A still, a turn, a still, a move backwards, a still and a cut.
constexpr Waypoint kTour[] = {{0, {}, 0},          {16, {}, 0},         {32, {}, 16},
                              {48, {}, 16},        {64, {0, 0, 3}, 16}, {79, {0, 0, 3}, 16},
                              {80, {0, 6, 0}, 120}};

Transform TourAt(uint32_t frame) {
  Waypoint from = kTour[0];
  for (const Waypoint& to : kTour) {
    if (frame < to.frame) {
      const float share = static_cast<float>(frame - from.frame) / (to.frame - from.frame);
      return Pose(Mix(from.position, to.position, share),
                  Radians(Mix(from.degrees, to.degrees, share)));
    }
    from = to;
  }
  return Pose(from.position, Radians(from.degrees));
}

// Reads "x height z heading pitch". Without numbers it is a soldier's view at the spawn point.
Transform ReadCamera(const char* text) {
  if (*text == '\0') return Standing(kSpawnSite) * Pose({0, 1.7f, 0});
  const Vec3 place{ReadNumber(text), ReadNumber(text), ReadNumber(text)};
  const float heading = Radians(ReadNumber(text));
  const float ground = Max(TerrainHeight(place.x, place.z), 0.0f);
  return Pose(place + Vec3{0, ground, 0}, heading, Radians(ReadNumber(text)));
}

// The island as it is before anything has happened.
World Untouched() {
  World world;
  world.camera.pose = ReadCamera("");
  world.flags[0].owner = Team::kFriendly;
  world.flags[1].owner = Team::kHostile;
  return world;
}

}  // namespace

World ApplyScript(const World& given, uint32_t frame) {
  World world = Option("scene") ? Untouched() : given;
  if (const char* camera = Option("camera")) world.camera.pose = ReadCamera(camera);
  if (Option("tour")) world.camera.pose = world.camera.pose * TourAt(frame);
  if (const char* clock = Option("clock")) {
    world.seconds = ReadNumber(clock);
    world.seconds += frame * ReadNumber(clock);
  }
  world.hud.is_shown &= NumberOption("hud", 1) != 0;
  world.weapon.is_shown &= NumberOption("weapon", 1) != 0;
  world.weapon.is_scoped |= Option("scope") != nullptr;
  return world;
}

}  // namespace sample

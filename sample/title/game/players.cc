/*
 * Keeps the records of the local player and three walkers, and publishes them through
 * `player_list` as an array of pointers with a begin and an end. A walker's pose follows from the
 * time walked alone, so no position is carried from tick to tick. TickPlayers writes the poses
 * into the entities, and DescribePlayers works them out again for drawing, as far back as
 * PoseShare asks. ResetPlayers comes first, since it joins the walkers to their entities and
 * publishes the list.
 */
#include "sample/title/game/players.h"

#include "sample/title/base/report.h"
#include "sample/title/game/account.h"
#include "sample/title/game/effects.h"
#include "sample/title/game/timing.h"

namespace sample {

struct PlayerList {
  Gap<0, 0x98> gap_1;
  Player* const* begin = nullptr;
  Player* const* end = nullptr;
  Gap<0xA0, 0xB8> gap_2;
  Player* local = nullptr;
};

DATA_AT(0x82AF3AE4) PlayerList* player_list = nullptr;

namespace {

// A walk in a circle around a flag.
struct Round {
  uint32_t team;
  uint32_t squad;
  uint32_t flag;
  float radius;
};

constexpr Round kRounds[] = {{1, 0, 0, 5}, {1, 1, 2, 7}, {2, 0, 1, 6}};
constexpr uint32_t kWalkerCount = sizeof kRounds / sizeof *kRounds;
constexpr float kWalkingSpeed = 1.3f;

Player local_player;
Player walkers[kWalkerCount];
Entity entities[kWalkerCount];
// Names the walkers one by one, while `end` is counted from kRounds, so a new round needs an entry
// here too.
Player* const players[] = {&local_player, &walkers[0], &walkers[1], &walkers[2]};
PlayerList list{.gap_1 = {},
                .begin = players,
                .end = players + 1 + kWalkerCount,
                .gap_2 = {},
                .local = &local_player};
float seconds_walked = 0;

Transform PoseOnRound(const Round& round, float seconds) {
  const Site& centre = kCapturePointSites[round.flag];
  // Distance walked over radius: on a radius of 5, 10 seconds at 1.3 give 2.6 radians. The quarter
  // turn added below makes the walker face along the circle.
  const float angle = seconds * kWalkingSpeed / round.radius;
  const float x = centre.x + round.radius * Sin(angle);
  const float z = centre.z - round.radius * Cos(angle);
  return Pose({x, TerrainHeight(x, z), z}, angle + kPi / 2);
}

void SetSquad(uint32_t squad) {
  local_player.squad = squad;
  Report("squad ", squad);
}

}  // namespace

Player& LocalPlayer() { return local_player; }

Team SideOf(uint32_t team) {
  if (team == 0) return Team::kNeutral;
  return team == local_player.team ? Team::kFriendly : Team::kHostile;
}

void ResetPlayers() {
  local_player = {};
  seconds_walked = 0;
  for (uint32_t i = 0; i < kWalkerCount; ++i) {
    walkers[i].team = kRounds[i].team;
    walkers[i].squad = kRounds[i].squad;
    walkers[i].entity = &entities[i];
  }
  player_list = &list;
}

void TickPlayers() {
  seconds_walked += TickLength();
  for (uint32_t i = 0; i < kWalkerCount; ++i) {
    const Transform pose = PoseOnRound(kRounds[i], seconds_walked);
    entities[i].position = pose.position;
    entities[i].motion = pose.forward() * kWalkingSpeed;
  }
}

void DescribePlayers(World& world) {
  // A share of 1 gives the pose of the last tick, 0.5 the one half a tick earlier.
  const float seconds = seconds_walked - (1 - PoseShare()) * TickLength();
  for (const Round& round : kRounds) {
    world.soldiers[world.soldier_count++] = {PoseOnRound(round, seconds), SideOf(round.team)};
  }
}

void JoinSquad() {
  SetSquad(0);
  Unlock(Achievement::kSquadMate);
}

void LeaveSquad() { SetSquad(kNoSquad); }

}  // namespace sample

// The players of the match: the local one, and a few who walk their rounds.
#pragma once

#include <stddef.h>

#include "sample/title/base/fixed_address.h"
#include "sample/title/scene/scene.h"

namespace sample {

inline constexpr uint32_t kNoSquad = 24;

// Where another player is.
struct Entity {
  uint32_t type = 0x82007518;
  Gap<0x4, 0x3C0> gap;
  alignas(16) Vec3 motion;
  alignas(16) Vec3 position;
};
static_assert(offsetof(Entity, position) == 0x3D0);

struct Player {
  uint32_t types[2] = {0x8200C960, 0x8200C94C};
  Gap<0x8, 0x30> gap_1;
  uint32_t team = 1;
  uint32_t squad = kNoSquad;
  Gap<0x38, 0x130> gap_2;
  // Null on foot.
  const void* vehicle = nullptr;
  uint32_t seat = 0;
  Entity* entity = nullptr;
};
static_assert(offsetof(Player, entity) == 0x138);

Player& LocalPlayer();
// How the local player sees a team: 0 for none, 1 or 2.
Team SideOf(uint32_t team);

void ResetPlayers();
void TickPlayers();
void DescribePlayers(World& world);

void JoinSquad();
void LeaveSquad();

}  // namespace sample

// The signed-in player: the name, the online service and the achievements.
#pragma once

#include <stdint.h>

namespace sample {

enum class Achievement : uint32_t {
  kAshore = 1,
  kFirstShot,
  kDriver,
  kGunner,
  kAirborne,
  kFlagRaised,
  kWholeIsland,
  kSquadMate,
};

void RegisterAchievements();
void Unlock(Achievement achievement);

// Asks the system who plays and where the online service is, and starts to listen to it.
void SignIn();
const char* SignedInName();
void PollNotifications();

}  // namespace sample

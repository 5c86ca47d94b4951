// A match on the island, as the local player lives it.
#pragma once

#include "sample/title/game/pad.h"
#include "sample/title/scene/scene.h"

namespace sample {

void LoadLevel();
void TickMatch(const Pad& pad);
// Once a frame.
void DescribeMatch(World& world);

// Puts the soldier into the world and shows it.
void SpawnAt(const Site& site);
// From the pause, back to the soldier or to the deploy screen.
void ResumeMatch();
// Both lead to the deploy screen, and do nothing outside a level.
void KillLocalPlayer();
void SelectTeam(uint32_t team);

extern "C" void AddScore(const char* event, float points);
// Shows a text, which must stay valid, for a moment.
void Announce(const char* text);

void ReportLocalPlayer();

}  // namespace sample

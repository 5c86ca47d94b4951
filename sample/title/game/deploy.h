// The screen between lives, on which the player picks a kit and a place to enter the battle.
#pragma once

namespace sample {

void OpenDeployScreen();
void UpdateDeployScreen();
void DrawDeployScreen();
// Before each pad read. With `deploy_weapon_every SECONDS`, the screen sends its weapon once that
// long has passed since it last did, so that the host hears from it just before the read however
// slowly the frames come.
void SendDeployWeapon();

// Each does nothing while the screen is not up.
// Between joining the squad and entering at a flag.
void ToggleSpawnMode();
// To the next flag in that direction that the enemy does not hold.
void StepSpawnPoint(int direction);
void Deploy();

}  // namespace sample

// What the pad read, the present and the view hooks ask of input, camera and HUD. Guest threads.
#pragma once

#include <cstdint>

#include "qor/kernel/abi/devices.h"

namespace varnok {

// At each pad read, in this order. While `idle`, the pad is not the player's to play with.
uint16_t PulsedButtons();
void CapturePointsTick(const uint8_t* base, bool in_match);
void MapPlayersTick(const uint8_t* base, bool in_match);
void ApplyControllerSettings(qor::kernel::Gamepad& pad, bool idle, bool seated);
void HudGlyphsTick(bool seated);
void LookPad(qor::kernel::Gamepad& pad, bool seated);
void SpawnMousePad(qor::kernel::Gamepad& pad, bool in_match, bool no_soldier);

// At each present.
void LookFrame();
// For each command of the game's Flash menus. Either text may be null.
void SpawnMouseCommand(const char* command, const char* argument);

bool LocalSeated(const uint8_t* base);
bool LocalOnFoot();
// In radians to the right and upwards. False, with both untouched, while the player looks ahead.
bool VehicleFreeLook(double& yaw, double& pitch);
// 1 or 0, or -1 when it is not known.
int FirstPersonView();

}  // namespace varnok

// The game's rumble at the player's strength, or none. Any thread.
#pragma once

#include "qor/kernel/abi/devices.h"

namespace varnok {

// Edits the record that the game hands to the console's rumble call.
void ScaleRumble(qor::kernel::Vibration& vibration);

}  // namespace varnok

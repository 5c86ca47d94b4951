// The mouse as a free pointer on the game's deploy screen. The pad read decides whether it is free.
#pragma once

#include "qor/kernel/abi/devices.h"
#include "qor/ppc/func.h"

namespace qor::ui {
class ImGuiDrawer;
}

namespace varnok {

// Draws the pointer's marks over the deploy screen and takes its clicks. UI thread, once.
void CreateSpawnMouseOverlay(qor::ui::ImGuiDrawer* drawer);

// At each pad read, last. `in_match`: a match is on and the game's own screens take the pad;
// `no_soldier`: the local player is neither seated nor on foot.
void SpawnMousePad(qor::kernel::Gamepad& pad, bool in_match, bool no_soldier);
// For each command of the game's Flash menus. Either text may be null.
void SpawnMouseCommand(const char* command, const char* argument);
// The whole hook of the game's routine that handles one icon of its map: logs the icon while the
// pointer is free and asked to, then runs `body`.
void LogMapIcon(PPCContext& ctx, uint8_t* base, PPCFunc* body);
// The pointer is free. Any thread, without a lock.
bool SpawnMouseActive();

}  // namespace varnok

// The HUD's icons, which lie in the 512 x 256 icon atlas: each lookup gives the part of the atlas
// that a flag is drawn with, as the host's hook of the lookup expects to see it asked.
#pragma once

#include "sample/title/scene/canvas.h"
#include "sample/title/scene/scene.h"

namespace sample {

// Of the flag of a capture point at `position` on the minimap. `point` keeps the map's record of
// it in one place from frame to frame.
Box MinimapFlagIcon(uint32_t point, Vec3 position, const Flag& flag, float seconds);
// Of the flag over a capture point in the world.
Box MarkerFlagIcon(uint32_t point, Vec3 position, const Flag& flag);
// Of flag `index` of the `count` in the row under the top of the screen.
Box RowFlagIcon(uint32_t index, uint32_t count, const Flag& flag);
// Of a flag on the deploy screen's map.
Box DeployFlagIcon(Team owner);

// A flag blinks while it is hoisted or lowered.
constexpr bool IsBlinking(const Flag& flag) { return flag.raised < 1; }

}  // namespace sample

// The flags, which a player takes by staying near them.
#pragma once

#include "sample/title/scene/scene.h"

namespace sample {

void ResetCapturePoints();
// For a tick in which the local player is at `position`.
void Capture(Vec3 position);
Flag DescribeFlag(uint32_t index);

}  // namespace sample

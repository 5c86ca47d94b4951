// The island's frame, up to the composite that the HUD is drawn over.
#pragma once

#include "sample/title/scene/scene.h"

namespace sample {

void CreatePasses();
void DrawIsland(const World& world);

}  // namespace sample

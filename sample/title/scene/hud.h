#pragma once

#include "sample/title/scene/scene.h"

namespace sample {

// On the canvas.
void DrawHud(const World& world);

}  // namespace sample

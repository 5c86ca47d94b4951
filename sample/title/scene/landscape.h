// The ground, the sky and the sea.
#pragma once

#include "sample/title/scene/view.h"

namespace sample {

void DrawTerrain(const View& view);
// Wherever nothing has been drawn.
void DrawSky(const Camera& camera);
// Blended, and without writing depth.
void DrawWater(const View& view, Vec3 eye);

}  // namespace sample

// The things that stand still. Each reaches a little below its origin, to stand on a slope.
#pragma once

#include "sample/tools/bake_scene/mesh.h"

namespace sample {

void DrawPalm(const Pen& pen, uint32_t seed);
void DrawPine(const Pen& pen, uint32_t seed);
void DrawBroadTree(const Pen& pen, uint32_t seed);
void DrawBush(const Pen& pen, uint32_t seed);
void DrawRock(const Pen& pen, uint32_t seed);

void DrawHouse(const Pen& pen, uint32_t wall_color, float half_length, uint32_t floors);
void DrawStores(const Pen& pen);
void DrawFlagPole(const Pen& pen);
// Runs ahead of its origin, which is at the sea's surface.
void DrawPier(const Pen& pen);

inline constexpr Vec3 kLighthouseLamp{0, 24.5f, 0};
void DrawLighthouse(const Pen& pen);

inline constexpr Vec3 kLantern{0, 3.3f, 0};
void DrawLampPost(const Pen& pen);

}  // namespace sample

// Everything that is a mesh: the scenery, the vehicles, the boats, the flags and the soldiers.
#pragma once

#include "sample/title/scene/view.h"

namespace sample {

// 0xRRGGBB.
uint32_t TeamColor(Team team);

void CreateCloth();
// Rewrites the flags' vertices in place.
void WaveCloth(float seconds);

// These draw with the shaders and the state that are set.
void DrawSolids(const World& world, const View& view);
void DrawMesh(const View& view, const Mesh& mesh, const Transform& pose, uint32_t tint = 0xFFFFFF);

}  // namespace sample

#pragma once

#include "prismark/draw/scene/terrain_frame.h"
#include "prismark/draw/state/draw_context.h"
#include "prismark/draw/textures/textures.h"

namespace prismark {

// Records a placed draw if it is terrain: its vertex shader samples nothing but a large 16-bit
// heightmap.
void CaptureTerrain(const DrawContext& draw, Textures& textures, TerrainFrame& frame);

}  // namespace prismark

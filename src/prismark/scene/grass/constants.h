#pragma once

#include <array>
#include <cstdint>

#include "prismark/draw/scene/terrain_frame.h"
#include "prismark/scene/plant_file/plant_file.h"

namespace prismark::grass {

inline constexpr uint32_t kMostRings = 6;
inline constexpr uint32_t kMostCellsAcross = 256;
// In each of the two lists of tufts to draw, and on the level's map.
inline constexpr uint32_t kMostTufts = 196608;

// The block that every grass shader reads; shaders/constants.glsl names its components.
struct GrassConstants {
  void SetView(const TerrainFrame::View& view);

  std::array<Float4, 4> k_wvp;
  Float4 k_scale, k_offset, k_uv;
  Float4 k_ndc_scale, k_ndc_offset;
  Float4 k_camera, k_grid, k_viewport, k_depth, k_params, k_target, k_decode;
  std::array<Float4, kMostRings> k_level;
  Float4 k_lod;
  std::array<Float4, PlantFile::kMostKinds> k_kinds;
  Float4 k_water, k_finish, k_probe, k_fix, k_pops, k_lists, k_steps;
  Float4 k_map, k_map2, k_map3, k_all, k_all2;
};
static_assert(sizeof(GrassConstants) == 816);

// Numbers and switches of any type; the rest is zero.
constexpr Float4 Pack(auto... values) { return {static_cast<float>(values)...}; }

inline void GrassConstants::SetView(const TerrainFrame::View& view) {
  const gfx::Viewport& viewport = view.viewport;
  k_wvp = view.camera;
  k_ndc_scale = Pack(view.ndc_scale[0], view.ndc_scale[1], view.ndc_scale[2]);
  k_ndc_offset = Pack(view.ndc_offset[0], view.ndc_offset[1], view.ndc_offset[2]);
  k_viewport = {viewport.x, viewport.y, viewport.width, viewport.height};
  k_depth[0] = viewport.min_depth;
  k_depth[1] = viewport.max_depth;
}

}  // namespace prismark::grass

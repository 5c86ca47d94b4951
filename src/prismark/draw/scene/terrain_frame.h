#pragma once

#include <array>
#include <cstdint>

#include "prismark/draw/vertex_constants.h"
#include "prismark/gfx/context.h"

namespace prismark {

// What one frame's terrain draws tell of the terrain, for the grass and the night camera. The
// renderer core owns it and resets it every frame; renderer thread only.
struct TerrainFrame {
  // How a terrain draw reaches the host target.
  struct View {
    // The rows of the game's view-projection: vertex constants c12 to c15.
    std::array<Float4, 4> camera{};
    // From the game's clip space to the host's: xyz * ndc_scale + ndc_offset * w.
    std::array<float, 3> ndc_scale{};
    std::array<float, 3> ndc_offset{};
    gfx::Viewport viewport;
    gfx::Rect scissor;
  };

  // The terrain draws of one viewport depth range, with the view of the first.
  struct Partition {
    View view;
    uint32_t draws = 0;
  };

  void Reset() { *this = {}; }

  // The fields up to `vertex_hash` are those of the first draw that had a heightmap.
  bool captured = false;
  View view;
  // The heightmap's scale and offset (x, height, z), and its coordinates' (scale uv, offset uv).
  Float4 c20{}, c21{}, c22{};
  gfx::CompareFunction depth_function{};
  bool depth_clip = true;
  gfx::Ref<gfx::TextureView> heightmap;  // A 2D array.
  uint32_t heightmap_width = 0;
  bool heightmap_unorm16 = false;  // Else half floats.
  uint64_t vertex_hash = 0;

  uint32_t terrain_draws = 0;
  std::array<Partition, 4> partitions{};
  uint32_t partition_count = 0;
};

}  // namespace prismark

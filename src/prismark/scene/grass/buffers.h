#pragma once

#include <cstdint>
#include <string>

#include "prismark/gfx/pass.h"

namespace prismark::grass {

struct ProbeAnswer {
  uint32_t id;
  float height;
};

// As shaders/placement.glsl declares them.
struct Counters {
  uint32_t drawn, came_or_went, under_water, pops_by_decision;
  ProbeAnswer probe;
  uint32_t pops_by_fade, pops_by_root;
};

// The scene that the placement looks at.
struct SceneViews {
  gfx::TextureView* heightmap;
  gfx::TextureView* color;
  gfx::TextureView* depth;
};

inline constexpr uint32_t kGroupThreads = 64;

// What the ring placement, the map's passes and the drawing share. None of it ever grows.
struct Buffers {
  // Whole tufts, then fading ones.
  static constexpr uint32_t kLists = 2;
  static constexpr uint32_t kDrawRecordBytes = 16;

  bool Initialize(gfx::RenderDevice* device);
  // A compute pass that has all of these bound.
  bool MakePass(gfx::RenderDevice* device, gfx::ComputePass& pass, const std::string& name,
                std::string_view source) const;
  // Empties the lists and this frame's half of the ground's colour sums.
  void BeginFrame(gfx::Context* context, uint32_t parity) const;

  gfx::Ref<gfx::Buffer> constants, instances, draw_arguments, counts, pops, ring_colours;
};

// Zeroed, for shaders to read and write.
gfx::Ref<gfx::Buffer> MakeStorage(gfx::RenderDevice* device, std::string_view name, uint64_t size,
                                  gfx::Bind also = gfx::Bind::kNone);

}  // namespace prismark::grass

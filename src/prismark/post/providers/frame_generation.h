#pragma once

#include <cstdint>
#include <utility>

#include "prismark/gfx/context.h"

namespace prismark {

// The binding of frame generation, whose library is not in this build: `Load` fails, and so it is
// never on. Owned by the renderer core.
class FrameGeneration {
 public:
  // One frame's 3D view; the fields mean what they do in `Fsr::Inputs`.
  struct View {
    gfx::Texture* depth = nullptr;
    gfx::Texture* motion = nullptr;
    float jitter_x = 0, jitter_y = 0;
    float near_plane = 0.1f, far_plane = 1000;
    float fov_y = 1;
    bool reset = false;
  };
  struct Counters {
    uint32_t generated = 0;
    uint32_t without_generated = 0;  // Frames of the game that got none.
  };

  bool Load(gfx::RenderDevice* device);
  bool CreateContext(uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
  void DestroyContext() {}
  void Prepare(gfx::Context*, const View&, uint32_t width, uint32_t height) {}
  bool Generate(gfx::Context*, gfx::Texture*, gfx::Texture*, int*) { return false; }
  void EndFrame() {}

  Counters TakeCounters() { return std::exchange(counters_, {}); }

 private:
  Counters counters_;
};

}  // namespace prismark

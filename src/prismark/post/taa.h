#pragma once

#include "prismark/gfx/pass.h"
#include "prismark/post/providers/fsr.h"

namespace prismark {

// The renderer's own temporal antialiasing, at the output size: blends each jittered frame into a
// history that follows the motion vectors. Owned by the upscaler; renderer thread only.
class Taa {
 public:
  bool Load(gfx::RenderDevice* device);
  // Uses the colour, the motion, the output (as a render target) and `reset`.
  bool Dispatch(gfx::Context* context, const Fsr::Inputs& inputs);

 private:
  gfx::RenderDevice* device_ = nullptr;
  gfx::Ref<gfx::Buffer> constants_;
  gfx::FullScreenPass pass_;
  gfx::Ref<gfx::Texture> history_;
};

}  // namespace prismark

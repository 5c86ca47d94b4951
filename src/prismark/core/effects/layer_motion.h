#pragma once

#include <span>
#include <vector>

#include "prismark/core/queue/command.h"
#include "prismark/core/render_context.h"
#include "prismark/post/overlay_motion.h"
#include "prismark/post/providers/frame_generation.h"

namespace prismark {

// Gives the 2D layer's inline draws their own motion for frame generation. Idle unless that runs
// and the profile asks for it. Renderer thread only.
class LayerMotion {
 public:
  explicit LayerMotion(const RenderContext& render) : render_(render) {}

  void AfterDraw(const DrawCommand& command, std::span<const GuestCopy> copies,
                 const HostTarget* color);
  // Before the scene's state is reset.
  void EndFrame(const FrameGeneration::View& view);

 private:
  bool on() const { return render_.modes.frame_generation && render_.profile.layer_2d_motion; }

  const RenderContext& render_;
  OverlayMotion motion_;
  std::vector<float> positions_;
};

}  // namespace prismark

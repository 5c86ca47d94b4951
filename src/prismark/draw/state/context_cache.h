#pragma once

#include <array>
#include <optional>

#include "prismark/draw/state/pixel_mapping.h"
#include "prismark/gfx/context.h"

namespace prismark {

// What the draw path last set on the context, so that a draw sets only what differs. The context
// holds a reference to the targets and the binding that are set, so none of them can be freed and
// its address taken by another while the cache names it. Whoever else sets targets, a viewport, a
// scissor or a binding on the context calls `Forget` before the next draw.
class ContextCache {
 public:
  using Colors = std::array<gfx::TextureView*, gfx::kMaxRenderTargets>;

  // Returns whether they were set. Setting them resets the context's viewport, and takes what was
  // committed out of the reckoning.
  bool SetTargets(gfx::Context* context, const Colors& colors, gfx::TextureView* depth) {
    if (targets_ && targets_->colors == colors && targets_->depth == depth) return false;
    context->SetRenderTargets(colors, depth);
    targets_ = Targets{colors, depth};
    viewport_.reset();
    scissor_.reset();
    binding_ = nullptr;
    return true;
  }

  void SetArea(gfx::Context* context, const HostArea& area) {
    if (viewport_ != area.viewport) {
      context->SetViewports(area.viewport);
      viewport_ = area.viewport;
    }
    if (scissor_ != area.scissor) {
      context->SetScissorRects(area.scissor);
      scissor_ = area.scissor;
    }
  }

  // Returns whether it was committed. The binding last committed is committed again only when
  // `changed` says that a variable of it has been set since.
  bool Commit(gfx::Context* context, gfx::Binding* binding, bool changed) {
    if (binding == binding_ && !changed) return false;
    context->CommitShaderResources(binding);
    binding_ = binding;
    return true;
  }

  void Forget() {
    targets_.reset();
    viewport_.reset();
    scissor_.reset();
    binding_ = nullptr;
  }

 private:
  struct Targets {
    Colors colors;
    gfx::TextureView* depth;
  };

  std::optional<Targets> targets_;
  std::optional<gfx::Viewport> viewport_;
  std::optional<gfx::Rect> scissor_;
  const gfx::Binding* binding_ = nullptr;
};

}  // namespace prismark

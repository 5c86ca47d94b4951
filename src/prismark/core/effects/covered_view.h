#pragma once

#include <array>

#include "prismark/core/render_context.h"

namespace prismark {

// A texture whose top-left part holds the game's picture; a tiled pass makes targets larger.
struct CoveredView {
  static CoveredView Of(const RenderContext& render, const HostTarget& target) {
    return {target.shader_view,
            {1.0f * render.ViewWidth(target.scale) / target.width,
             1.0f * render.ViewHeight(target.scale) / target.height}};
  }

  // The factors from the other's texture coordinates to this one's.
  std::array<float, 2> ShareFrom(const CoveredView& other) const {
    return {share[0] / other.share[0], share[1] / other.share[1]};
  }

  gfx::Ref<gfx::TextureView> view;  // Null for none.
  std::array<float, 2> share{1, 1};
};

}  // namespace prismark

#pragma once

#include "prismark/gfx/context.h"
#include "qor/graphics/draw/draw_util.h"

namespace prismark {

struct AxisMapping {
  double scale = 1;
  double offset = 0;

  double operator()(double guest) const { return guest * scale + offset; }
  bool operator==(const AxisMapping&) const = default;
};

// Where a draw lands on the host.
struct HostArea {
  gfx::Viewport viewport;
  gfx::Rect scissor;

  void Set(gfx::Context* context) const {
    context->SetViewports(viewport);
    context->SetScissorRects(scissor);
  }
};

// From a draw's guest pixels to host pixels.
struct PixelMapping {
  AxisMapping x, y;

  HostArea Map(const qor::graphics::draw_util::ViewportInfo& viewport,
               const qor::graphics::draw_util::Scissor& scissor) const;
  bool operator==(const PixelMapping&) const = default;
};

}  // namespace prismark

/*
 * Turns a draw's guest viewport and scissor into host ones; the viewport keeps its fractions,
 * while the scissor is rounded to whole pixels.
 */
#include "prismark/draw/state/pixel_mapping.h"

#include <algorithm>

namespace prismark {
namespace {

// The nearest host edge that is not negative.
int32_t Edge(double host) { return static_cast<int32_t>(std::clamp(host + 0.5, 0.0, 1e9)); }

}  // namespace

HostArea PixelMapping::Map(const qor::graphics::draw_util::ViewportInfo& viewport,
                           const qor::graphics::draw_util::Scissor& scissor) const {
  // Edges are rounded before they are subtracted, so neighbours stay joined: at scale 1.5, 0 to 3
  // and 3 to 5 become 0 to 5 and 5 to 8.
  const int32_t left = Edge(x(scissor.left)), top = Edge(y(scissor.top));
  const uint32_t width = std::max(Edge(x(scissor.right())) - left, 0);
  const uint32_t height = std::max(Edge(y(scissor.bottom())) - top, 0);
  return {{.x = static_cast<float>(x(viewport.xy_offset[0])),
           .y = static_cast<float>(y(viewport.xy_offset[1])),
           .width = static_cast<float>(viewport.xy_extent[0] * x.scale),
           .height = static_cast<float>(viewport.xy_extent[1] * y.scale),
           .min_depth = viewport.z_min,
           .max_depth = viewport.z_max},
          {left, top, width, height}};
}

}  // namespace prismark

// Where a 2D draw lies. Such a draw carries its vertices in one copy, each starting with x and y
// as big-endian floats, and its vertex constants hold their transform to clip space.
#pragma once

#include <optional>
#include <span>

#include "prismark/draw/guest_copy.h"
#include "prismark/draw/vertex_constants.h"

namespace prismark {

struct Extent {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  double centre_x() const { return (x0 + x1) / 2; }
  double centre_y() const { return (y0 + y1) / 2; }
};

// Of the vertices, in their own coordinates. A NaN never counts, but an infinity does.
std::optional<Extent> InlineExtent(std::span<const GuestCopy> copies, uint32_t vertex_count);
// The same of the finite vertices only, as the HUD's classifier takes them.
std::optional<Extent> FiniteInlineExtent(std::span<const GuestCopy> copies, uint32_t vertex_count);

struct ClipExtent {
  Extent extent;
  // The transform that gives it.
  bool by_columns = false;
  uint8_t first_register = 0;
};

// By the first constants, as two rows or else as four columns, that put the quad near the screen.
std::optional<ClipExtent> FindClipExtent(const Extent& quad, const VertexConstants& constants);

std::optional<Extent> HudClipExtent(std::span<const GuestCopy> copies, uint32_t vertex_count,
                                    const VertexConstants& constants);

}  // namespace prismark

/*
 * Finds the box around a draw's inline vertices and carries it into clip space. QuadExtent reads
 * the positions, and FindClipExtent tries the vertex constants as a transform until Transform
 * accepts a result near the screen. HudClipExtent joins both steps for callers that need only the
 * final box. Nothing is kept between calls, and data that does not fit gives an empty result.
 */
#include "prismark/draw/hud/hud_geometry.h"

#include <algorithm>
#include <cmath>

#include "qor/base/byte_order.h"

namespace prismark {
namespace {

// An inside-out box: the first point included sets all four sides, and a box that took no point is
// still recognisable by x1 < x0.
constexpr Extent kNothing{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};

void Include(Extent& extent, double x, double y) {
  // The box's own value must be the first argument: std::min and std::max return the first when
  // the second is NaN.
  extent = {std::min(extent.x0, x), std::max(extent.x1, x), std::min(extent.y0, y),
            std::max(extent.y1, y)};
}

// One clip coordinate as a function of a vertex.
struct Linear {
  double per_x, per_y, constant;

  double At(double x, double y) const { return per_x * x + per_y * y + constant; }
};

std::optional<Extent> Transform(const Extent& quad, const Linear& to_x, const Linear& to_y) {
  constexpr double kFarthest = 6;
  constexpr double kThinnest = 0.0001;
  Extent clip = kNothing;
  // The four corners are enough, since a linear function has its extremes there.
  for (const double y : {quad.y0, quad.y1}) {
    for (const double x : {quad.x0, quad.x1}) {
      const double clip_x = to_x.At(x, y), clip_y = to_y.At(x, y);
      // Written as a negation so that NaN is rejected too.
      if (!(std::abs(clip_x) <= kFarthest && std::abs(clip_y) <= kFarthest)) return std::nullopt;
      Include(clip, clip_x, clip_y);
    }
  }
  // Constants that are no transform often flatten the quad, so a result without area is refused
  // and the search goes on.
  if (clip.width() < kThinnest || clip.height() < kThinnest) return std::nullopt;
  return clip;
}

std::optional<Extent> QuadExtent(std::span<const GuestCopy> copies, uint32_t vertex_count,
                                 bool finite_only) {
  if (copies.size() != 1 || vertex_count == 0) return std::nullopt;
  const std::span<const uint8_t> bytes = copies[0].bytes;
  // The vertex size follows from the copy's length: 80 bytes for 4 vertices give 20.
  const size_t stride = bytes.size() / vertex_count;
  if (stride < 2 * sizeof(float)) return std::nullopt;
  Extent extent = kNothing;
  for (size_t i = 0; i < vertex_count; ++i) {
    const auto x = qor::LoadBE<float>(&bytes[i * stride]);
    const auto y = qor::LoadBE<float>(&bytes[i * stride + sizeof(float)]);
    if (!finite_only || (std::isfinite(x) && std::isfinite(y))) Include(extent, x, y);
  }
  return extent.x1 >= extent.x0 ? std::optional(extent) : std::nullopt;
}

}  // namespace

std::optional<Extent> InlineExtent(std::span<const GuestCopy> copies, uint32_t vertex_count) {
  return QuadExtent(copies, vertex_count, /*finite_only=*/false);
}

std::optional<Extent> FiniteInlineExtent(std::span<const GuestCopy> copies, uint32_t vertex_count) {
  return QuadExtent(copies, vertex_count, /*finite_only=*/true);
}

std::optional<ClipExtent> FindClipExtent(const Extent& quad, const VertexConstants& constants) {
  const std::span<const Float4> c = constants.values;
  for (uint32_t k = 0; k < constants.size(); ++k) {
    if (!constants.AreConsecutive(k, 2)) continue;
    // A row holds the factors of x, y and z and then the offset; z is left out. With (2/1280, 0,
    // 0, -1) an x of 640 lands at 0, the centre.
    const auto row = [&](uint32_t i) { return Linear{c[i][0], c[i][1], c[i][3]}; };
    if (const auto clip = Transform(quad, row(k), row(k + 1))) {
      return ClipExtent{*clip, /*by_columns=*/false, constants.registers[k]};
    }
  }
  // Columns are tried only after rows have failed at every position, so a match by rows wins even
  // at a later register.
  for (uint32_t k = 0; k < constants.size(); ++k) {
    if (!constants.AreConsecutive(k, 4)) continue;
    // The same transform turned on its side: the third register would scale z and is skipped, and
    // the fourth holds the offsets.
    const auto column = [&](uint32_t i) { return Linear{c[k][i], c[k + 1][i], c[k + 3][i]}; };
    if (const auto clip = Transform(quad, column(0), column(1))) {
      return ClipExtent{*clip, /*by_columns=*/true, constants.registers[k]};
    }
  }
  return std::nullopt;
}

std::optional<Extent> HudClipExtent(std::span<const GuestCopy> copies, uint32_t vertex_count,
                                    const VertexConstants& constants) {
  const std::optional<Extent> quad = InlineExtent(copies, vertex_count);
  const auto clip = quad ? FindClipExtent(*quad, constants) : std::nullopt;
  return clip ? std::optional(clip->extent) : std::nullopt;
}

}  // namespace prismark

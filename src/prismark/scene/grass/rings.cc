/*
 * Finds the eye from the view's matrix and sizes the rings of cells around it. For fixes the
 * radii, the cell size and the counts from the two settings; Level then places one ring for a
 * camera position. Cell size and radius double together from ring to ring, so one `cells_across`
 * serves them all.
 */
#include "prismark/scene/grass/rings.h"

#include <algorithm>
#include <cmath>

#include "qor/cvar/flag.h"

namespace prismark::grass {

// The eye is where clip x, y and w are all 0.
std::optional<Position> CameraPosition(const std::array<Float4, 4>& view_projection) {
  const Float4 &x = view_projection[0], &y = view_projection[1], &w = view_projection[3];
  // Cramer's rule on the rows x, y and w; column 3, moved to the other side, gives the minus signs
  // below.
  const auto determinant = [&](int a, int b, int c) {
    const auto minor = [&](int i, int j) { return double{y[i]} * w[j] - double{y[j]} * w[i]; };
    return x[a] * minor(b, c) - x[b] * minor(a, c) + x[c] * minor(a, b);
  };
  const double whole = determinant(0, 1, 2);
  // Negated so that a NaN is refused as well.
  if (!(std::abs(whole) >= 1e-12)) return std::nullopt;
  return Position{-determinant(3, 1, 2) / whole, -determinant(0, 3, 2) / whole,
                  -determinant(0, 1, 3) / whole};
}

Rings Rings::For(double reach, double cell_size) {
  constexpr double kLargestFirstRadius = 45;
  // A reach just past a ring is not worth another.
  constexpr double kSlack = 0.5;
  Rings rings{.reach = qor::cvar::Bounded(reach, 5, 1440),
              .cell_size = qor::cvar::Bounded(cell_size, 0.2, 4),
              .count = 1};
  rings.first_radius = std::min(kLargestFirstRadius, rings.reach);
  // If kMostRings allows, a reach of 100 gives 3 rings, as 99.5 is past 45 and 90; a reach of 90.4
  // stays at 2.
  while (rings.count < kMostRings &&
         rings.reach - kSlack > std::ldexp(rings.first_radius, rings.count - 1)) {
    ++rings.count;
  }
  const double diameter = 2 * rings.first_radius;
  // The spare cell is for a camera inside its cell: 90 m in cells of 0.5 m need 181, which leaves
  // 90 on either side of the camera's own.
  rings.cells_across = static_cast<uint32_t>(std::ceil(diameter / rings.cell_size)) + 1;
  if (rings.cells_across > kMostCellsAcross) {
    rings.cells_across = kMostCellsAcross;
    rings.cell_size = diameter / (kMostCellsAcross - 1);
  }
  return rings;
}

Float4 Rings::Level(uint32_t ring, const Position& camera) const {
  const double cell = std::ldexp(cell_size, ring);
  // Counted in whole cells of this ring, so the cells stay put in the world while the camera moves
  // within one.
  const auto first_cell = [&](double centre) {
    return std::floor(centre / cell) - cells_across / 2;
  };
  return Pack(cell, first_cell(camera[0]), first_cell(camera[2]),
              ring + 1 == count ? reach : std::ldexp(first_radius, ring));
}

}  // namespace prismark::grass

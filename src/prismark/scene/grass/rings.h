// The grids of cells around the camera. Each ring has as many cells as the one inside it, twice as
// large.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "prismark/scene/grass/constants.h"

namespace prismark::grass {

using Position = std::array<double, 3>;

// Empty when the matrix is singular.
std::optional<Position> CameraPosition(const std::array<Float4, 4>& view_projection);

struct Rings {
  // Both in metres, as the flags have them.
  static Rings For(double reach, double cell_size);

  // A ring's cell size, first cell along x and z, and radius.
  Float4 Level(uint32_t ring, const Position& camera) const;

  double reach = 0;
  // Of the first ring.
  double first_radius = 0;
  double cell_size = 0;
  uint32_t count = 0;
  uint32_t cells_across = 0;
};

}  // namespace prismark::grass

// The moves that the game's camera hooks ask the renderer to apply to some draws. Matrices are
// 4 x 4, row by row. Any thread.
#pragma once

#include <array>
#include <optional>

#include "prismark/post/mat4d.h"

namespace prismark {

// The camera, smoothed between ticks, is at `position`; `move` takes the tick's camera there, and
// the object that it follows is at `followed`.
struct AttachedCameraMove {
  std::array<double, 3> position{};
  std::array<double, 3> followed{};
  Mat4d move{};

  // Whether the camera is at `eye` (within `tolerance`) and the followed object lies at the origin
  // of the model that `inverse_world` leads into.
  bool Fits(const std::array<double, 3>& eye, const Mat4d& inverse_world, double tolerance) const;
  double SquaredDistanceTo(const std::array<double, 3>& eye) const;
};

AttachedCameraMove AttachedCameraMoveOf(const float* position, const float* move,
                                        const float* followed);

// A move of the first-person weapon in view space, for the draws whose projection has the vertical
// scale `py`; off ends the move.
struct WeaponLayerMove {
  bool on = false;
  std::array<float, 16> move{};
  float py = 0;
};

// The weapon, drawn with this vertical field of view, moves so in view space; null ends that.
WeaponLayerMove WeaponLayerMoveOf(const float* move, float field_of_view_degrees);

}  // namespace prismark

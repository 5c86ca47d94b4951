// The moves that the game's camera hooks ask the renderer to apply to some draws. Matrices are
// 4 x 4, row by row. Any thread.
#pragma once

#include <array>
#include <optional>

#include "prismark/post/mat4d.h"

namespace prismark {

// The camera, smoothed between ticks, is at `position`; `move` takes the tick's camera there, and
// the object that it follows is at `followed`. Usable for half a second.
void RecordAttachedCameraMove(const float* position, const float* move, const float* followed);
bool AnyAttachedMove();
// The recorded move whose camera is at `eye` and whose followed object lies at the origin of the
// model that `inverse_world` leads into.
std::optional<Mat4d> FindAttachedMove(const std::array<double, 3>& eye, const Mat4d& inverse_world);

// The first-person weapon, which is drawn with this vertical field of view, moves so in view space
// for the next 250 ms. Null ends that.
void RecordWeaponLayerMove(const float* move, float field_of_view_degrees);
// The vertical scale of the weapon's projection; empty while there is no move.
std::optional<float> WeaponLayerScale();
// Empty once the move has run out, which also ends it.
std::optional<Mat4d> CurrentWeaponLayerMove();

}  // namespace prismark

// The effects that the host can tone down or smooth.
#pragma once

#include "sample/maths/maths.h"

namespace sample {

// How far from their pose of the tick before to that of the last tick animated things are drawn.
extern "C" float PoseShare();

// Both die away by themselves.
void Shake();
void Daze();
void TickEffects();

// In the camera's space.
Transform ShakeMove();
// Stands in for a blur of the screen.
void DrawDaze();

void ReportEffects();

}  // namespace sample

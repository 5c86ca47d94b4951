// The renderer's public interface. Each function answers with a neutral value, or does nothing,
// while the renderer does not run. Any thread.
#pragma once

namespace prismark {

// For each frame whose camera is smoothed between ticks, so that the models at the camera move with
// it: the smoothed camera's position (3 floats), the move from the tick's camera to that one (4 x
// 4, row-major, for column vectors) and the followed object's position at the tick (3 floats).
void SetAttachedCameraMove(const float* position, const float* move, const float* followed);

}  // namespace prismark

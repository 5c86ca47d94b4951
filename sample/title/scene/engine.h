#pragma once

namespace sample {

// Before each frame's first draw. Reports the way to the GPU that the host has left the engine.
void BeginEngineFrame();
// Between the scene and the canvas. Writes state and a draw that no hook sees, on request.
void WriteStrayState();

}  // namespace sample

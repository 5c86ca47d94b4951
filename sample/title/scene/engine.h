#pragma once

namespace sample {

// Before each frame's first draw. Reports the way to the GPU that the host has left the engine.
void BeginEngineFrame();

}  // namespace sample

// What the game's HUD hooks tell the renderer. Places are in pixels of the 1280 x 720 layout. Any
// thread.
#pragma once

namespace prismark {

// Keeps a marker's place for 200 ms; at most 1024 are kept, and a place that is not finite is left
// out.
void RecordHudMarker(float x, float y);
// Whether a marker kept within the last 200 ms lies within the radius; `marker_x`, when given,
// receives the nearest one's x. Of two at the same distance the later one wins. The running
// renderer places its HUD by the markers that came in order with the draws instead.
bool NearHudMarker(double x, double y, double radius, double* marker_x);

}  // namespace prismark

// What the game's HUD hooks tell the renderer. Places are in pixels of the 1280 x 720 layout. Any
// thread.
#pragma once

namespace prismark {

// A marker that stands over a point of the world is at this place; the note lasts 200 ms.
void NoteHudMarker(float x, float y);
// Whether a marker lies within the radius; `marker_x`, when given, receives the nearest one's x.
bool NearHudMarker(double x, double y, double radius, double* marker_x);

// Leaves out the crosshair's draws for the next 250 ms.
void RecordHideCrosshair();
bool CrosshairHidden();

}  // namespace prismark

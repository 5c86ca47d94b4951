// What the game's HUD hooks tell the renderer outside the order of its draws. Any thread.
#pragma once

namespace prismark {

// Leaves out the crosshair's draws for the next 250 ms.
void RecordHideCrosshair();
bool CrosshairHidden();

}  // namespace prismark

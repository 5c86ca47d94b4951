// The button prompts of the game's atlases in the player's style. The application installs the
// patcher once on the UI thread; the pad read ticks on its guest thread.
#pragma once

namespace varnok {

void InstallHudGlyphs();
// Asks the renderer to patch again when the prompts in force changed. `seated`: the local soldier
// sits in a vehicle.
void HudGlyphsTick(bool seated);

}  // namespace varnok

// The program's side of the flags that its copy of the GPU code shares with the plug-in. Its
// variables are not registered: they hold the defaults until they are refreshed.
#pragma once

namespace qor::graphics {

// Takes over the value of every shared flag that is registered. The renderer calls this when it
// starts and at each frame end, so that a setting never changes within a frame.
void RefreshMirroredFlags();

}  // namespace qor::graphics

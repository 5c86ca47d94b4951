#pragma once

namespace varnok::update {

// Starts the program again with the same arguments: VN_RESTART_WITH, else the AppImage, else this
// executable. The caller first puts what the new process must know into the environment, and quits
// when this returns true.
bool RestartSelf();

}  // namespace varnok::update

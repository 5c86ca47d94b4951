// The work of the hooks whose addresses and registers only a translation's bindings know. Guest
// threads.
#pragma once

#include <string_view>

namespace varnok {

// The game calls the function of that name in its user interface.
void OnUserInterfaceCall(std::string_view name);
void OnClientTickEnd();

// Each takes the game's own value and returns the one that it is to use.
double AdjustMusicVolume(double volume);
double AdjustVoicesVolume(double volume);
double AdjustBlur(double strength);
double AdjustCameraShake(double strength);
// How far from their pose of the tick before to that of the last tick bones are drawn.
double AdjustPoseShare(double share);

}  // namespace varnok

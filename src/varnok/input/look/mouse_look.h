// The mouse turning the game: the window's motion gathered on the UI thread, turned once a frame
// into a turn for the camera hook, or once a pad read into the pad, a seat's look or a stick.
#pragma once

#include "qor/kernel/abi/devices.h"

namespace qor::ui {
class Window;
}

namespace varnok {

// UI thread. Listens to the window's mouse; a second call adds no second listener.
void InstallLook(qor::ui::Window* window);
// The window's relative motion, in counts. UI thread.
void NoteMouseMove(double x, double y);
// +1 for a notch up, -1 for one down.
void WheelNotch(int direction);

// The thread that presents, once a frame.
void LookFrame();
// The thread that reads the pad, once a read.
void LookPad(qor::kernel::Gamepad& pad, bool seated);

// The soldier's aim on foot ran within the last 4 frames.
bool LocalOnFoot();
// In radians to the right and upwards. False, with both untouched, unless the mouse turned a
// vehicle's view within the last 0.2 s. Any thread.
bool VehicleFreeLook(double& yaw, double& pitch);

}  // namespace varnok

#pragma once

#include <optional>

#include "prismark/device/device.h"

namespace qor::ui {
class Window;
}

namespace prismark {

// The SDK's window as the device needs it; good while that lives. Empty without a window, and for
// one that is on neither Wayland nor X11. UI thread.
std::optional<HostWindow> LinuxHostWindow(const qor::ui::Window* window);

}  // namespace prismark

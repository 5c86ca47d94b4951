// The test's own X server, from the outside: for tests declared with WINDOW.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ui/picture.h"

namespace qor::ui {
class Window;
class WindowedAppContext;
}  // namespace qor::ui

namespace test {

// The window's id as xdotool takes it.
std::string XWindowId(const qor::ui::Window& window);

// Runs xdotool to its end and gives what it printed; a failure fails the test.
std::string Xdotool(std::vector<std::string> arguments);
// The same for its effect alone, with no pipe for its output: a process that forks meanwhile
// without starting another program, as a message box does, would hold the pipe open for ever.
void XdotoolInput(std::vector<std::string> arguments);

// What the X server holds of a window, which may be another process's. Empty while it is unmapped.
Picture GrabWindow(const std::string& x_window_id);

// Turns the message loop until `condition` holds; false when it never does.
[[nodiscard]] bool RunUntil(qor::ui::WindowedAppContext& context,
                            const std::function<bool()>& condition);

}  // namespace test

#pragma once

namespace qor::ui {
class Window;
}

namespace varnok {

// With VN_MARK_FILE set, each press of R in the window appends a numbered, time-stamped line to
// that file. Once a process, on the UI thread; the window may be null.
void InstallPlaytestMark(qor::ui::Window* window);

}  // namespace varnok

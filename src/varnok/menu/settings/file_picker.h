#pragma once

#include <filesystem>
#include <functional>

namespace qor::ui {
class Window;
}

namespace varnok::menu {

// Called once, on any thread. The path is empty when nothing was picked or no dialog could open.
using PickerAnswer = std::function<void(std::filesystem::path)>;

// Opens the desktop's dialog for an HD texture pack and returns at once. The window may be null.
void PickHdPackFile(qor::ui::Window* window, PickerAnswer answer);

}  // namespace varnok::menu

// Actions on keys that the player can change through flags.
#pragma once

#include <functional>
#include <string_view>

#include "qor/ui/key_names.h"

namespace qor::ui {

// Registers the text flag `name` with `default_key` (see `KeyBinding`) and runs `action` on the UI
// thread at each fresh press that no input listener handled. Registering a name again replaces its
// action. Any thread.
void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action);
void UnregisterBind(std::string_view name);

// Runs the actions that `pressed` completes; a window calls this.
void RunKeyBinds(VirtualKey pressed, const KeySet& down);

}  // namespace qor::ui

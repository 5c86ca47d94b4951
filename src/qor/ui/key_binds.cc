/*
 * Ties named actions to text flags that hold their keys. Registering a bind stores its action in a
 * shared map and creates a flag of the same name. A key press reads each bind's flag, parses it as
 * a `KeyBinding` and runs the actions it completes. One mutex guards the map, while each flag's
 * text has its own.
 */
#include "qor/ui/key_binds.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "qor/cvar/registry.h"

namespace qor::ui {
namespace {

struct Binds {
  std::mutex mutex;
  std::map<std::string, std::function<void()>, std::less<>> actions;
};

// Never destroyed, since static objects unregister their binds during exit.
Binds& GetBinds() {
  static Binds& binds = *new Binds;
  return binds;
}

void RegisterKeyFlag(std::string_view name, std::string_view default_key,
                     std::string_view description) {
  struct Value {
    std::mutex mutex;
    std::string text;
  };
  // Shared, because both closures below outlive this call and must see the same text.
  const auto value = std::make_shared<Value>();
  value->text = default_key;
  cvar::RegisterFlag({
      .name = std::string(name),
      .type = cvar::FlagType::kString,
      .category = "Input/Keybinds",
      .description = std::string(description),
      .parse =
          [value](std::string_view text) {
            std::lock_guard lock(value->mutex);
            value->text = text;
            return true;
          },
      .get =
          [value] {
            std::lock_guard lock(value->mutex);
            return value->text;
          },
      .default_text = std::string(default_key),
  });
}

}  // namespace

void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action) {
  Binds& binds = GetBinds();
  std::lock_guard lock(binds.mutex);
  // `second` is true just for a new name. For a known one the action is swapped, while the flag
  // keeps its current text and `default_key` and `description` are ignored.
  if (binds.actions.insert_or_assign(std::string(name), std::move(action)).second) {
    RegisterKeyFlag(name, default_key, description);
  }
}

void UnregisterBind(std::string_view name) {
  Binds& binds = GetBinds();
  std::lock_guard lock(binds.mutex);
  // An unknown name erases nothing, and the registry is then left alone.
  if (binds.actions.erase(std::string(name))) cvar::UnregisterFlag(name);
}

void RunKeyBinds(VirtualKey pressed, const KeySet& down) {
  // Run outside the lock: an action may register or remove binds.
  std::vector<std::function<void()>> due;
  {
    Binds& binds = GetBinds();
    std::lock_guard lock(binds.mutex);
    for (const auto& [name, action] : binds.actions) {
      // The text is parsed anew at each press, so a changed flag works from the next press on.
      // Actions are copied in the map's name order.
      if (KeyBinding(cvar::GetFlagByName(name)).IsCompletedBy(pressed, down)) due.push_back(action);
    }
  }
  for (const auto& action : due) action();
}

}  // namespace qor::ui

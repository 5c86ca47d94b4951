// The process's flags by name, for any thread. A look-up takes a lock; code that runs often reads
// the flag's variable instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/cvar/flag.h"
#include "qor/cvar/flag_text.h"

namespace qor::cvar {

// False when the name is taken. Applies the last value that was set for the name beforehand.
bool RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);

// Null for an unknown name.
std::shared_ptr<const FlagEntry> GetFlagInfo(std::string_view name);
// In the order of their names.
std::vector<std::shared_ptr<const FlagEntry>> ListFlags();

// Empty for an unknown name.
std::string GetFlagByName(std::string_view name);
// False when the value is refused or the name is unknown. A value for an unknown name is kept for
// a flag that registers later, as the plug-in's do.
bool SetFlagByName(std::string_view name, std::string_view value);
bool HasNonDefaultValue(std::string_view name);
// The names that were given a value and have not registered since.
std::vector<std::string> UnclaimedFlagNames();

// The flag's value as bool, int32_t, double or std::string; zero or empty when it has none such.
template <typename T>
T Query(std::string_view name) {
  T value{};
  return FromText(GetFlagByName(name), value) ? value : T{};
}

}  // namespace qor::cvar

// The process's flags by name, for any thread. A look-up takes a lock; code that runs often reads
// the flag's variable instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qor/base/text_hash.h"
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
// For `--name word` on a command line where no flag has the name yet, as before the plug-in's
// register: a flag that registers under it later takes true when it is a bool, else the word.
void SetUnclaimedFlagOrWord(std::string_view name, std::string_view word);
bool HasNonDefaultValue(std::string_view name);
// The names that were given a value and have not registered since.
std::vector<std::string> UnclaimedFlagNames();
// The registered flag whose name is the fewest edits away from `name`; empty when none is.
std::string NearestFlagName(std::string_view name);

// Reads flags by name without the registry's lock, for code that reads many flags often. It keeps
// the entries it has found, and the names it has not, until a flag registers or unregisters
// anywhere, and the values it has read until any flag's value changes. One thread at a time.
class FlagReader {
 public:
  // Null for an unknown name.
  const FlagEntry* Find(std::string_view name);
  // Empty for an unknown name, as GetFlagByName.
  std::string Get(std::string_view name);

 private:
  struct Found {
    std::shared_ptr<const FlagEntry> entry;
    // The value as it read when FlagWrites() was `read_at`; 0 for never.
    std::string text;
    uint64_t read_at = 0;
  };

  Found& Locate(std::string_view name);

  // The registry's count of registrations and removals when `found_` was begun.
  uint64_t generation_ = 0;
  std::unordered_map<std::string, Found, TextHash, std::equal_to<>> found_;
};

// The flag's value as bool, int32_t, double or std::string; zero or empty when it has none such.
template <typename T>
T Query(std::string_view name) {
  T value{};
  return FromText(GetFlagByName(name), value) ? value : T{};
}

}  // namespace qor::cvar

// Flags as the player has chosen them, for pages that read many of them in every frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qor/base/text_hash.h"
#include "qor/cvar/registry.h"
#include "varnok/settings/settings.h"

namespace varnok {

// Reads each flag's saved value from the store, else the flag's own. It keeps what it has read
// until the store or any flag changes. It reads the store that it was given, which outlives it.
// The store's thread only.
class SavedFlags {
 public:
  explicit SavedFlags(const Settings& settings) : settings_(settings) {}

  std::string Get(std::string_view flag);

 private:
  struct Read {
    std::string text;
    // The counts of the store's and the flags' changes when `text` was read.
    uint64_t settings_at = 0;
    uint64_t flags_at = 0;
  };

  const Settings& settings_;
  qor::cvar::FlagReader flags_;
  std::unordered_map<std::string, Read, qor::TextHash, std::equal_to<>> read_;
};

}  // namespace varnok

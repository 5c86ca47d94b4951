// Reading the environment's diagnostic switches.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qor/base/environment.h"

namespace prismark {

// The number that the text begins with; 0 when there is none.
inline uint64_t LeadingHex(std::string_view text) {
  return std::strtoull(std::string(text).c_str(), nullptr, 16);
}

inline uint64_t HexSwitch(const char* name) { return LeadingHex(qor::GetEnv(name).value_or("")); }

// The first character of the value; 0 for none.
inline char SwitchLevel(const char* name) { return qor::GetEnv(name).value_or("")[0]; }

}  // namespace prismark

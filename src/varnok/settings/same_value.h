#pragma once

#include <string_view>

#include "qor/cvar/flag.h"

namespace varnok {

// Whether two texts stand for one value of a setting. Two numbers count as numbers.
inline bool SameValue(std::string_view a, std::string_view b) {
  double first = 0, second = 0;
  return a == b ||
         (qor::cvar::ParseDouble(a, first) && qor::cvar::ParseDouble(b, second) && first == second);
}

}  // namespace varnok

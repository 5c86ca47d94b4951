// Hashes std::string and std::string_view alike, so that an unordered map keyed by strings finds a
// view without making a string of it:
//   std::unordered_map<std::string, Entry, qor::TextHash, std::equal_to<>>
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace qor {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

}  // namespace qor

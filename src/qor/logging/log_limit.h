#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qor {

// Bounds a message that could repeat every frame. One thread at a time.
//
//   if (const auto ending = limit.Take()) QOR_LOG_WARN("dropped {}{}", what, *ending);
class LogLimit {
 public:
  constexpr explicit LogLimit(uint32_t messages) : left_(messages) {}

  // How the next message ends; empty once the last has been given.
  constexpr std::optional<std::string_view> Take() {
    if (left_ == 0) return std::nullopt;
    return --left_ == 0 ? " (not logged again)" : "";
  }

 private:
  uint32_t left_;
};

}  // namespace qor

#pragma once

#include <fmt/core.h>

#include "qor/logging/log.h"

namespace varnok::hosting {

// The hosting service's log line.
template <typename... Args>
void Note(fmt::format_string<Args...> format, Args&&... args) {
  QOR_LOG_INFO("VN GM host: {}", fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace varnok::hosting

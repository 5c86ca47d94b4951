// Two ways in which the backend writes to the log.
#pragma once

#include <fmt/core.h>

#include <utility>

#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

// Logs an error, for `return Fail("...")`.
inline bool Fail(const char* message) {
  QOR_GPU_LOG_ERROR("{}", message);
  return false;
}

// A warning that could come up in every frame and is logged the first time only.
class WarnOnce {
 public:
  template <typename... Args>
  void operator()(fmt::format_string<Args...> format, Args&&... args) {
    if (!std::exchange(logged_, true)) QOR_GPU_LOG_WARN(format, std::forward<Args>(args)...);
  }

 private:
  bool logged_ = false;
};

}  // namespace qor::graphics::vulkan

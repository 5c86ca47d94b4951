#pragma once

#include <fmt/core.h>

#include <string>
#include <utility>
#include <vector>

namespace recompiler {

// Collects what is wrong with the input, so that one run reports all of it.
class Diagnostics {
 public:
  template <typename... Arguments>
  void Error(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
    errors_.push_back(fmt::format(format, std::forward<Arguments>(arguments)...));
  }

  bool failed() const { return !errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

}  // namespace recompiler

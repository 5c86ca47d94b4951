#pragma once

#include <fmt/core.h>

#include <string>
#include <utility>
#include <vector>

namespace recompiler {

// Collects what is wrong with the input, so that one run reports all of it. A warning is of code
// that translates but may not run.
class Diagnostics {
 public:
  template <typename... Arguments>
  void Error(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
    errors_.push_back(fmt::format(format, std::forward<Arguments>(arguments)...));
  }
  template <typename... Arguments>
  void Warning(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
    warnings_.push_back(fmt::format(format, std::forward<Arguments>(arguments)...));
  }

  bool failed() const { return !errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
};

}  // namespace recompiler

#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "qor/base/text.h"
#include "qor/logging/log_output.h"

namespace test {

// Collects the lines that any thread logs while it lives.
class LogCapture {
 public:
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The number of lines that hold `part`.
  int Count(std::string_view part) const {
    return std::ranges::count_if(lines(), [&](auto& line) { return qor::Contains(line, part); });
  }
  bool Has(std::string_view part) const { return Count(part) > 0; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  qor::LogListener listener_{[this](qor::LogLevel, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(message);
  }};
};

}  // namespace test

// Process-wide state that a test changes and that is put back when the object goes.
#pragma once

#include <optional>
#include <string>

#include "qor/base/clock.h"
#include "qor/base/environment.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"

namespace test {

class ScopedFlag {
 public:
  ScopedFlag(std::string name, std::string_view value)
      : name_(std::move(name)), before_(qor::cvar::GetFlagByName(name_)) {
    if (!qor::cvar::SetFlagByName(name_, value)) qor::FatalError("cannot set the flag " + name_);
  }
  ScopedFlag(const ScopedFlag&) = delete;
  ~ScopedFlag() { qor::cvar::SetFlagByName(name_, before_); }

 private:
  std::string name_;
  std::string before_;
};

// Without a value the variable is unset.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), before_(qor::GetEnv(name_)) {
    Apply(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ~ScopedEnv() { Apply(before_); }

 private:
  void Apply(const std::optional<std::string>& value) {
    value ? qor::SetEnv(name_, *value) : qor::UnsetEnv(name_);
  }

  std::string name_;
  std::optional<std::string> before_;
};

// Stops qor::Clock; it then moves only by Advance.
class ManualClock {
 public:
  ManualClock() { Advance({}); }
  ManualClock(const ManualClock&) = delete;
  ~ManualClock() { qor::Clock::Override(std::nullopt); }

  void Advance(qor::Clock::duration step) { qor::Clock::Override(qor::Clock::now() + step); }
};

}  // namespace test

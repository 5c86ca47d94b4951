#pragma once

#include <string>
#include <string_view>

namespace qor {

enum class SelfQuitCause {
  kNone,
  kWindowOrEnvironment,
  kRuntime,
  kModuleLaunch,
  kMainThreadEnded,
};

// Why the application quits by itself, as opposed to being closed.
struct SelfQuit {
  SelfQuitCause cause = SelfQuitCause::kNone;
  std::string_view reason;
  int exit_code = 0;
  // What went wrong and what to do about it, for the player; may be empty.
  std::string detail;
};

}  // namespace qor

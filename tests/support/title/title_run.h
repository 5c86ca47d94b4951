#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/system/runtime.h"
#include "tests/support/log_capture.h"
#include "tests/support/program/program.h"

namespace test {

// The sample title with the guest services, run inside the test on the null backend, so that the
// test can call the services as the menu does. One run in a process: what a run leaves, as the menu
// driver's stage and the tick rate that it fixes, lasts as long as the process, so a case that must
// not meet it runs in a process of its own (RunInOwnProcess). The test is declared with EXPORTS and
// NEEDS varnok.
class TitleRun {
 public:
  // `options` are the lines of the title's sample.txt.
  explicit TitleRun(std::string_view options = "", qor::RuntimeConfig config = {});

  const LogCapture& log() const { return log_; }
  // What follows `prefix` in each of the title's reports that begins with it.
  std::vector<std::string> Reports(std::string_view prefix) const;
  // Waits for that many such reports.
  [[nodiscard]] bool WaitFor(std::string_view prefix, size_t times = 1) const;
  // Has the title report its state, and returns the line that begins with `prefix`.
  std::string Ask(std::string_view prefix) const;

 private:
  Installation installation_;
  LogCapture log_;
  std::optional<qor::Runtime> runtime_;
};

}  // namespace test

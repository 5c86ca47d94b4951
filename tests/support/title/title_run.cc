/*
 * Starts the sample title inside the test's process and follows it through the captured log. The
 * constructor writes the title's options before launching it, and the queries then pick out the
 * lines that hold "sample: " and a prefix.
 */
#include "tests/support/title/title_run.h"

#include "qor/logging/log.h"
#include "qor/system/gpu_plugin.h"
#include "qor/system/guest_thread.h"
#include "tests/support/wait.h"
#include "varnok/guest/menu_driver.h"

namespace test {

TitleRun::TitleRun(std::string_view options, qor::RuntimeConfig config) {
  qor::SetLogLevel(qor::LogLevel::kDebug);
  qor::SetConsoleLogLevel(qor::LogLevel::kWarning);
  installation_.Replace("game/sample.txt", options);
  config.graphics = qor::system::LoadGpuPlugin("vnnative", "null").graphics;
  runtime_.emplace(qor::PathConfig{.game_data_root = installation_ / "game"}, PPCImageConfig);
  // The order matters, and the first step to fail skips the rest.
  if (!runtime_->Setup(std::move(config)) || !runtime_->LoadXexImage() ||
      !runtime_->CreateCrtHeap()) {
    qor::FatalError(runtime_->error());
  }
  runtime_->PrepareModuleLaunch()->Resume();
}

std::vector<std::string> TitleRun::Reports(std::string_view prefix) const {
  const std::string start = fmt::format("sample: {}", prefix);
  std::vector<std::string> reports;
  for (const std::string& line : log_.lines()) {
    const size_t at = line.find(start);
    // With the prefix "tick ", the line "sample: tick 5" gives "5".
    if (at != line.npos) reports.push_back(line.substr(at + start.size()));
  }
  return reports;
}

bool TitleRun::WaitFor(std::string_view prefix, size_t times) const {
  return WaitUntil([&] { return Reports(prefix).size() >= times; });
}

std::string TitleRun::Ask(std::string_view prefix) const {
  // Counted before the command, so that an older report is not taken for the answer. If none
  // arrives in time, the result is empty.
  const size_t before = Reports(prefix).size();
  varnok::GameCommand("report");
  return WaitFor(prefix, before + 1) ? Reports(prefix).back() : "";
}

}  // namespace test

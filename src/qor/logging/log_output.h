// Where log lines go: standard error from the start, then also a file and any listeners.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "qor/logging/log.h"

namespace qor {

// "trace", "debug", "info", "warning" (or "warn"), "error", "critical" or "off".
std::optional<LogLevel> ParseLogLevel(std::string_view name);

// For every category, also those that register later. kInfo at first.
void SetLogLevel(LogLevel level);
// Lines below this level are kept off standard error. kTrace at first.
void SetConsoleLogLevel(LogLevel level);

// A process that this program starts in its own place finds this variable set to "1", and adds its
// lines to the log that the one before it still writes to.
inline constexpr char kContinueLogVariable[] = "QOR_LOG_CONTINUE";

enum class LogFileStart { kAnew, kContinue };

// Sends all further lines to the file, each written at its end, so that two processes that share
// it lose none of each other's lines. False when it cannot be written.
bool OpenLogFile(const std::filesystem::path& path, LogFileStart start = LogFileStart::kAnew);
// Empty while there is none.
std::filesystem::path LogFilePath();
void FlushLog();

// Sees every admitted line while it lives. The callback runs on the logging thread, one call at a
// time, and must not log.
class LogListener {
 public:
  using Callback = std::function<void(LogLevel level, std::string_view message)>;

  explicit LogListener(Callback callback);
  LogListener(const LogListener&) = delete;
  LogListener& operator=(const LogListener&) = delete;
  ~LogListener();

 private:
  Callback callback_;
};

}  // namespace qor

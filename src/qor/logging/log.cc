/*
 * Formats log lines and sends them to standard error, the log file and the listeners. One mutex
 * guards these outputs, and Logger::Write formats the message before taking it, so threads wait
 * only for the output itself. Loggers live in a fixed table that RegisterLogCategory fills under
 * the mutex and GetLoggerRaw reads without it, which keeps the test for a disabled line free of
 * locks. A logger's level is tested before Write is reached; the console level then holds back
 * lines from standard error alone.
 */
#include "qor/logging/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "qor/base/file.h"
#include "qor/logging/log_output.h"

namespace qor {
namespace {

constexpr char kPattern[] = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%^%l%$] [%t] %v";

// Written under the outputs' mutex, read without it.
constinit std::array<std::atomic<Logger*>, 64> g_loggers{};

struct Outputs {
  Outputs() { console.set_pattern(kPattern); }

  std::mutex mutex;
  LogLevel level = LogLevel::kInfo;
  LogLevel console_level = LogLevel::kTrace;
  // The _st sink does no locking of its own and relies on the mutex above.
  spdlog::sinks::stderr_color_sink_st console;
  spdlog::pattern_formatter file_formatter{kPattern};
  filesystem::UniqueFile file;
  std::filesystem::path file_path;
  // Borrowed: each points into a live LogListener, whose destructor takes it out again.
  std::vector<const LogListener::Callback*> listeners;
};

// Never destroyed: detached workers may log while the process exits.
Outputs& outputs() {
  static Outputs& instance = *new Outputs;
  return instance;
}

void WriteToFile(Outputs& out, const spdlog::details::log_msg& line) {
  spdlog::memory_buf_t text;
  out.file_formatter.format(line, text);
  std::fwrite(text.data(), 1, text.size(), out.file.get());
  // The last lines before a crash are the ones that matter.
  if (line.level >= spdlog::level::info) std::fflush(out.file.get());
}

}  // namespace

void Logger::Write(LogLevel level, const SourceLocation& where, fmt::string_view format,
                   fmt::format_args args) const {
  fmt::memory_buffer message;
  fmt::vformat_to(fmt::appender(message), format, args);
  const spdlog::details::log_msg line({where.file, where.line, where.function}, name_,
                                      static_cast<spdlog::level::level_enum>(level),
                                      {message.data(), message.size()});
  Outputs& out = outputs();
  std::lock_guard lock(out.mutex);
  if (level >= out.console_level) out.console.log(line);
  if (out.file) WriteToFile(out, line);
  // Called with the mutex held, so a callback that logs would try to lock it a second time and
  // hang.
  for (const auto* listener : out.listeners) (*listener)(level, {message.data(), message.size()});
}

LogCategoryId RegisterLogCategory(std::string_view name) {
  std::lock_guard lock(outputs().mutex);
  LogCategoryId id = 0;
  // Slots fill from the front and are not cleared, so the first empty one proves the name is new.
  // With all 64 taken by other names the loop ends at id 64, for which GetLoggerRaw gives null and
  // QOR_LOG drops the line.
  for (; id < g_loggers.size(); ++id) {
    if (!g_loggers[id]) g_loggers[id] = new Logger(name, outputs().level);
    if (g_loggers[id].load()->name() == name) break;
  }
  return id;
}

Logger* GetLoggerRaw(LogCategoryId id) {
  // The acquire load pairs with the store at registration, so a thread that sees the pointer also
  // sees the finished Logger.
  return id < g_loggers.size() ? g_loggers[id].load(std::memory_order_acquire) : nullptr;
}

void FatalError(std::string_view message) {
  QOR_LOG(log::core(), LogLevel::kCritical, "{}", message);
  FlushLog();
  std::abort();
}

std::optional<LogLevel> ParseLogLevel(std::string_view name) {
  // The library answers "off" for every name that it does not know.
  const auto level = static_cast<LogLevel>(spdlog::level::from_str(std::string(name)));
  if (level == LogLevel::kOff && name != "off") return std::nullopt;
  return level;
}

void SetLogLevel(LogLevel level) {
  std::lock_guard lock(outputs().mutex);
  outputs().level = level;
  for (Logger* logger : g_loggers) {
    if (logger) logger->set_level(level);
  }
}

void SetConsoleLogLevel(LogLevel level) {
  std::lock_guard lock(outputs().mutex);
  outputs().console_level = level;
}

bool OpenLogFile(const std::filesystem::path& path, LogFileStart start) {
  CreateFolders(path.parent_path());
  // Opening with "w" empties the file, and that handle closes at once. The lasting one is opened
  // with "a", which puts each write at the file's current end.
  if (start == LogFileStart::kAnew && !filesystem::OpenFile(path, "w")) return false;
  filesystem::UniqueFile file = filesystem::OpenFile(path, "a");
  if (!file) return false;
  // Locked only once the file is open, so a failed attempt leaves the earlier log file in use.
  std::lock_guard lock(outputs().mutex);
  outputs().file = std::move(file);
  outputs().file_path = path;
  return true;
}

std::filesystem::path LogFilePath() {
  std::lock_guard lock(outputs().mutex);
  return outputs().file_path;
}

void FlushLog() {
  std::lock_guard lock(outputs().mutex);
  if (outputs().file) std::fflush(outputs().file.get());
}

LogListener::LogListener(Callback callback) : callback_(std::move(callback)) {
  std::lock_guard lock(outputs().mutex);
  outputs().listeners.push_back(&callback_);
}

LogListener::~LogListener() {
  // Waits for a Write in progress, so the callback is not running when it is destroyed.
  std::lock_guard lock(outputs().mutex);
  std::erase(outputs().listeners, &callback_);
}

}  // namespace qor

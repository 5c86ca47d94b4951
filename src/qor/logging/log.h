// Log lines, from any thread. A line below its logger's level is not formatted and its arguments
// are not evaluated.
#pragma once

#include <fmt/core.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

enum class LogLevel : uint8_t { kTrace, kDebug, kInfo, kWarning, kError, kCritical, kOff };

struct SourceLocation {
  const char* file;
  int line;
  const char* function;
};

// The logger of one category. It lives as long as the process.
class Logger {
 public:
  Logger(std::string_view name, LogLevel level) : name_(name), level_(level) {}

  const std::string& name() const { return name_; }
  void set_level(LogLevel level) { level_ = level; }
  bool Admits(LogLevel level) const { return level >= level_.load(std::memory_order_relaxed); }

  template <typename... Args>
  void Log(LogLevel level, const SourceLocation& where, fmt::format_string<Args...> format,
           Args&&... args) const {
    Write(level, where, format, fmt::make_format_args(args...));
  }

 private:
  void Write(LogLevel level, const SourceLocation& where, fmt::string_view format,
             fmt::format_args args) const;

  std::string name_;
  std::atomic<LogLevel> level_;
};

using LogCategoryId = uint16_t;

// The same name gives the same id.
LogCategoryId RegisterLogCategory(std::string_view name);
// Null for an id that was never given out.
Logger* GetLoggerRaw(LogCategoryId id);

// Logs the message, flushes the log and aborts: for a state that the program cannot go on from.
[[noreturn]] void FatalError(std::string_view message);

namespace log {

inline LogCategoryId core() {
  static const LogCategoryId id = RegisterLogCategory("core");
  return id;
}

inline LogCategoryId cpu() {
  static const LogCategoryId id = RegisterLogCategory("cpu");
  return id;
}

inline LogCategoryId gpu() {
  static const LogCategoryId id = RegisterLogCategory("gpu");
  return id;
}

}  // namespace log
}  // namespace qor

#define QOR_LOG(category, level, ...)                                      \
  do {                                                                     \
    const ::qor::Logger* qor_logger = ::qor::GetLoggerRaw(category);       \
    if (qor_logger && qor_logger->Admits(level)) {                         \
      qor_logger->Log(level, {__FILE__, __LINE__, __func__}, __VA_ARGS__); \
    }                                                                      \
  } while (false)

#define QOR_LOG_DEBUG(...) QOR_LOG(::qor::log::core(), ::qor::LogLevel::kDebug, __VA_ARGS__)
#define QOR_LOG_INFO(...) QOR_LOG(::qor::log::core(), ::qor::LogLevel::kInfo, __VA_ARGS__)
#define QOR_LOG_WARN(...) QOR_LOG(::qor::log::core(), ::qor::LogLevel::kWarning, __VA_ARGS__)
#define QOR_LOG_ERROR(...) QOR_LOG(::qor::log::core(), ::qor::LogLevel::kError, __VA_ARGS__)

#define QOR_CPU_LOG_DEBUG(...) QOR_LOG(::qor::log::cpu(), ::qor::LogLevel::kDebug, __VA_ARGS__)
#define QOR_CPU_LOG_INFO(...) QOR_LOG(::qor::log::cpu(), ::qor::LogLevel::kInfo, __VA_ARGS__)
#define QOR_CPU_LOG_WARN(...) QOR_LOG(::qor::log::cpu(), ::qor::LogLevel::kWarning, __VA_ARGS__)
#define QOR_CPU_LOG_ERROR(...) QOR_LOG(::qor::log::cpu(), ::qor::LogLevel::kError, __VA_ARGS__)

#define QOR_GPU_LOG_DEBUG(...) QOR_LOG(::qor::log::gpu(), ::qor::LogLevel::kDebug, __VA_ARGS__)
#define QOR_GPU_LOG_INFO(...) QOR_LOG(::qor::log::gpu(), ::qor::LogLevel::kInfo, __VA_ARGS__)
#define QOR_GPU_LOG_WARN(...) QOR_LOG(::qor::log::gpu(), ::qor::LogLevel::kWarning, __VA_ARGS__)
#define QOR_GPU_LOG_ERROR(...) QOR_LOG(::qor::log::gpu(), ::qor::LogLevel::kError, __VA_ARGS__)

// Defining and reading flags. A flag is defined once, in one line at global scope:
//
//   QOR_DEFINE_INT32(vn_max_fps, 0, "VARNOK", "Frame limit; 0 for none");
//   QOR_DEFINE_STRING(vn_mode, "a", "VARNOK", "Which one", {.allowed = {"a", "b"}});
//
// Other files declare it with QOR_DECLARE_INT32(vn_max_fps) and read FLAGS_vn_max_fps.Get(). Any
// thread may read a flag while another sets it, also before `main` and during exit.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::cvar {

// Counts the changes of all flags' values as they read by name, each after its change, and the
// registrations and removals, so that a reader that keeps values can tell that none has changed.
extern std::atomic<uint64_t> g_flag_writes;
inline void NoteFlagWrite() { g_flag_writes.fetch_add(1, std::memory_order_release); }
inline uint64_t FlagWrites() { return g_flag_writes.load(std::memory_order_acquire); }

// The variable of a flag. Set bypasses the registry's checks and change callbacks.
template <typename T>
class Flag {
 public:
  constexpr explicit Flag(T initial) : value_(initial) {}

  T Get() const { return value_.load(std::memory_order_relaxed); }
  void Set(T value) {
    value_.store(value, std::memory_order_relaxed);
    NoteFlagWrite();
  }

 private:
  std::atomic<T> value_;
};

// Reading a text flag takes a lock and makes a copy, so keep it off per-draw paths.
template <>
class Flag<std::string> {
 public:
  constexpr explicit Flag(std::string_view initial) : initial_(initial) {}

  std::string Get() const;
  void Set(std::string_view value);
  // Compares without making a copy.
  bool Is(std::string_view text) const;

 private:
  std::string_view initial_;
  // Null until the first Set; never freed, since detached workers read flags during exit.
  std::string* value_ = nullptr;
};

enum class FlagType : uint8_t { kBool = 0, kInt32 = 1, kDouble = 5, kString = 6 };

// When a new value takes effect. It is for the reader of a listing; the registry enforces nothing.
enum class Lifecycle : uint8_t { kInitOnly = 0, kHotReload = 1, kRequiresRestart = 2 };

// What the registry knows of a flag.
struct FlagEntry {
  std::string name;
  FlagType type = FlagType::kString;
  std::string category;
  std::string description;
  // Stores the value when it accepts the text.
  std::function<bool(std::string_view text)> parse;
  // "true" or "false", a decimal integer, a number with six decimals, or the text itself.
  std::function<std::string()> get;
  // Runs on the setting thread after a value was accepted by name.
  std::function<void()> on_change;
  Lifecycle lifecycle = Lifecycle::kHotReload;
  // A value set by name is refused outside these limits, list and test.
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::vector<std::string> allowed;
  std::function<bool(std::string_view text)> validator;
  std::string default_text;
};

// The optional last argument of a definition; the fields are FlagEntry's.
struct FlagOptions {
  Lifecycle lifecycle = Lifecycle::kHotReload;
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::vector<std::string> allowed;
  std::function<bool(std::string_view text)> validator;
  std::function<void()> on_change;
};

// Keeps a flag in the registry while it lives. A name that is taken leaves it empty.
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  template <typename T>
  FlagRegistrar(Flag<T>& flag, const char* name, const char* category, const char* description);
  template <typename T>
  FlagRegistrar(Flag<T>& flag, const char* name, const char* category, const char* description,
                FlagOptions options);
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;
  ~FlagRegistrar();

 private:
  std::string name_;
};

// Reads a whole text as a number: false for an empty text or trailing characters.
bool ParseDouble(std::string_view text, double& value);

// A number flag's value within its readers' range, as min(high, max(low, value)) takes it: an
// infinity is the nearer end, and a value that is no number counts as the lowest, so that "nan"
// or "inf" from any source never passes the range into what the reader computes.
inline double Bounded(double value, double low, double high) {
  return std::fmin(high, std::fmax(low, value));
}

}  // namespace qor::cvar

#define QOR_DEFINE_FLAG(type, name, initial, ...)          \
  constinit ::qor::cvar::Flag<type> FLAGS_##name{initial}; \
  static const ::qor::cvar::FlagRegistrar _cvar_reg_##name(FLAGS_##name, #name, __VA_ARGS__)

// (name, default, category, description[, FlagOptions])
#define QOR_DEFINE_BOOL(...) QOR_DEFINE_FLAG(bool, __VA_ARGS__)
#define QOR_DEFINE_INT32(...) QOR_DEFINE_FLAG(int32_t, __VA_ARGS__)
#define QOR_DEFINE_DOUBLE(...) QOR_DEFINE_FLAG(double, __VA_ARGS__)
#define QOR_DEFINE_STRING(...) QOR_DEFINE_FLAG(std::string, __VA_ARGS__)

#define QOR_DECLARE_BOOL(name) extern ::qor::cvar::Flag<bool> FLAGS_##name
#define QOR_DECLARE_INT32(name) extern ::qor::cvar::Flag<int32_t> FLAGS_##name
#define QOR_DECLARE_DOUBLE(name) extern ::qor::cvar::Flag<double> FLAGS_##name
#define QOR_DECLARE_STRING(name) extern ::qor::cvar::Flag<std::string> FLAGS_##name

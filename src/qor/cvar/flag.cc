/*
 * Holds the values of text flags and ties flag variables to the registry. A registrar wraps a flag
 * in an entry whose closures refer to the variable, so the flag must outlive its registrar. Values
 * set by name come back through Store to the flag's Set, which raises the shared write count after
 * the change.
 */
#include "qor/cvar/flag.h"

#include <mutex>
#include <type_traits>

#include "qor/cvar/flag_text.h"
#include "qor/cvar/registry.h"

namespace qor::cvar {

// Initialised at compile time, because registrars in other files raise it before main. It starts
// at 1, since FlagReader takes 0 to mean never read.
constinit std::atomic<uint64_t> g_flag_writes = 1;

namespace {

// One lock serves all text flags.
constinit std::mutex g_text_mutex;

template <typename T>
constexpr FlagType kTypeOf = std::is_same_v<T, bool>      ? FlagType::kBool
                             : std::is_same_v<T, int32_t> ? FlagType::kInt32
                             : std::is_same_v<T, double>  ? FlagType::kDouble
                                                          : FlagType::kString;

// A number that does not parse leaves the flag as it was. For a bool, FromText has already set the
// value to false when it fails, so "maybe" stores false and returns true.
template <typename T>
bool Store(Flag<T>& flag, std::string_view text) {
  T value{};
  // To a bool flag, every text that does not mean true means false.
  if (!FromText(text, value) && kTypeOf<T> != FlagType::kBool) return false;
  flag.Set(value);
  return true;
}

}  // namespace

std::string Flag<std::string>::Get() const {
  std::lock_guard lock(g_text_mutex);
  return value_ ? *value_ : std::string(initial_);
}

void Flag<std::string>::Set(std::string_view value) {
  {
    std::lock_guard lock(g_text_mutex);
    // Until this first Set, Get and Is read initial_, a view whose characters must outlive the
    // flag; a literal does.
    if (!value_) value_ = new std::string;
    *value_ = value;
  }
  // Counted after the new text is in place. The other way round, a FlagReader could keep the old
  // text under the new count and not read again.
  NoteFlagWrite();
}

bool Flag<std::string>::Is(std::string_view text) const {
  std::lock_guard lock(g_text_mutex);
  return text == (value_ ? std::string_view(*value_) : initial_);
}

// An empty name marks a registration that failed. Without it, the destructor would remove the
// entry of the flag that holds the name.
FlagRegistrar::FlagRegistrar(FlagEntry entry) : name_(entry.name) {
  if (!RegisterFlag(std::move(entry))) name_.clear();
}

template <typename T>
FlagRegistrar::FlagRegistrar(Flag<T>& flag, const char* name, const char* category,
                             const char* description)
    : FlagRegistrar(flag, name, category, description, FlagOptions{}) {}

// The default text is read before RegisterFlag applies a value kept for the name, so that value
// does not pass for the default.
template <typename T>
FlagRegistrar::FlagRegistrar(Flag<T>& flag, const char* name, const char* category,
                             const char* description, FlagOptions options)
    : FlagRegistrar(FlagEntry{.name = name,
                              .type = kTypeOf<T>,
                              .category = category,
                              .description = description,
                              .parse = [&flag](std::string_view text) { return Store(flag, text); },
                              .get = [&flag] { return ToText(flag.Get()); },
                              .on_change = std::move(options.on_change),
                              .lifecycle = options.lifecycle,
                              .minimum = options.minimum,
                              .maximum = options.maximum,
                              .allowed = std::move(options.allowed),
                              .validator = std::move(options.validator),
                              .default_text = ToText(flag.Get())}) {}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

// The constructor templates are defined in this file alone, so a further flag type needs its own
// line here to link.
#define INSTANTIATE_REGISTRAR(T)                                                          \
  template FlagRegistrar::FlagRegistrar(Flag<T>&, const char*, const char*, const char*); \
  template FlagRegistrar::FlagRegistrar(Flag<T>&, const char*, const char*, const char*,  \
                                        FlagOptions)
INSTANTIATE_REGISTRAR(bool);
INSTANTIATE_REGISTRAR(int32_t);
INSTANTIATE_REGISTRAR(double);
INSTANTIATE_REGISTRAR(std::string);
#undef INSTANTIATE_REGISTRAR

}  // namespace qor::cvar

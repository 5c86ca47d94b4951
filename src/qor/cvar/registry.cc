#include "qor/cvar/registry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "qor/logging/log.h"

namespace qor::cvar {
namespace {

// Callbacks run outside the mutex, so that they may use the registry.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const FlagEntry>, std::less<>> flags;
  std::map<std::string, std::string, std::less<>> unclaimed;
};

// Never destroyed: registrars and detached workers use it during exit.
Registry& registry() {
  static Registry& instance = *new Registry;
  return instance;
}

bool WithinLimits(const FlagEntry& flag, std::string_view text) {
  if (!flag.minimum && !flag.maximum) return true;
  double number = 0;
  return ParseDouble(text, number) && number >= flag.minimum.value_or(number) &&
         number <= flag.maximum.value_or(number);
}

bool Apply(const FlagEntry& flag, std::string_view text) {
  if (!flag.allowed.empty() && std::ranges::count(flag.allowed, text) == 0) return false;
  if (!WithinLimits(flag, text) || (flag.validator && !flag.validator(text))) return false;
  if (!flag.parse(text)) return false;
  if (flag.on_change) flag.on_change();
  return true;
}

}  // namespace

bool RegisterFlag(FlagEntry entry) {
  const auto flag = std::make_shared<const FlagEntry>(std::move(entry));
  std::unique_lock lock(registry().mutex);
  if (!registry().flags.emplace(flag->name, flag).second) return false;
  const auto earlier = registry().unclaimed.extract(flag->name);
  lock.unlock();
  if (earlier && !Apply(*flag, earlier.mapped())) {
    QOR_LOG_WARN("flag {} cannot take the value \"{}\"", flag->name, earlier.mapped());
  }
  return true;
}

void UnregisterFlag(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  registry().flags.erase(std::string(name));
}

std::shared_ptr<const FlagEntry> GetFlagInfo(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  const auto found = registry().flags.find(name);
  return found == registry().flags.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<const FlagEntry>> ListFlags() {
  std::lock_guard lock(registry().mutex);
  std::vector<std::shared_ptr<const FlagEntry>> flags;
  for (const auto& [name, flag] : registry().flags) flags.push_back(flag);
  return flags;
}

std::string GetFlagByName(std::string_view name) {
  const auto flag = GetFlagInfo(name);
  return flag ? flag->get() : std::string();
}

bool SetFlagByName(std::string_view name, std::string_view value) {
  std::unique_lock lock(registry().mutex);
  const auto found = registry().flags.find(name);
  if (found == registry().flags.end()) {
    registry().unclaimed[std::string(name)] = value;
    return false;
  }
  const auto flag = found->second;
  lock.unlock();
  return Apply(*flag, value);
}

bool HasNonDefaultValue(std::string_view name) {
  const auto flag = GetFlagInfo(name);
  return flag && flag->get() != flag->default_text;
}

std::vector<std::string> UnclaimedFlagNames() {
  std::lock_guard lock(registry().mutex);
  std::vector<std::string> names;
  for (const auto& [name, value] : registry().unclaimed) names.push_back(name);
  return names;
}

}  // namespace qor::cvar

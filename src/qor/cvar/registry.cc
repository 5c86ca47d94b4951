#include "qor/cvar/registry.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace qor::cvar {
namespace {

// A value for a name that no flag has yet. With a word, the value is for a bool flag and the word
// for any other.
struct Unclaimed {
  std::string value;
  std::optional<std::string> word;

  const std::string& For(const FlagEntry& flag) const {
    return word && flag.type != FlagType::kBool ? *word : value;
  }
};

// Callbacks run outside the mutex, so that they may use the registry.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const FlagEntry>, std::less<>> flags;
  std::map<std::string, Unclaimed, std::less<>> unclaimed;
  // Counts registrations and removals, each after its change of `flags` and under the mutex, so
  // that a reader that saw an older count finds the names again.
  std::atomic<uint64_t> generation = 1;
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
  // Also for an entry whose value is no flag variable.
  NoteFlagWrite();
  if (flag.on_change) flag.on_change();
  return true;
}

}  // namespace

bool RegisterFlag(FlagEntry entry) {
  const auto flag = std::make_shared<const FlagEntry>(std::move(entry));
  std::unique_lock lock(registry().mutex);
  if (!registry().flags.emplace(flag->name, flag).second) return false;
  registry().generation.fetch_add(1, std::memory_order_release);
  // The name reads as the flag's value from now on.
  NoteFlagWrite();
  const auto earlier = registry().unclaimed.extract(flag->name);
  lock.unlock();
  if (!earlier) return true;
  const std::string& value = earlier.mapped().For(*flag);
  if (!Apply(*flag, value)) QOR_LOG_WARN("flag {} cannot take the value \"{}\"", flag->name, value);
  return true;
}

void UnregisterFlag(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  if (registry().flags.erase(std::string(name)) > 0) {
    registry().generation.fetch_add(1, std::memory_order_release);
    NoteFlagWrite();
  }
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
    registry().unclaimed[std::string(name)] = {std::string(value)};
    return false;
  }
  const auto flag = found->second;
  lock.unlock();
  return Apply(*flag, value);
}

void SetUnclaimedFlagOrWord(std::string_view name, std::string_view word) {
  std::lock_guard lock(registry().mutex);
  registry().unclaimed[std::string(name)] = {"true", std::string(word)};
}

bool HasNonDefaultValue(std::string_view name) {
  const auto flag = GetFlagInfo(name);
  return flag && flag->get() != flag->default_text;
}

FlagReader::Found& FlagReader::Locate(std::string_view name) {
  // Read before any look-up, so that a change after it shows at the next call.
  const uint64_t now = registry().generation.load(std::memory_order_acquire);
  if (now != generation_) {
    found_.clear();
    generation_ = now;
  }
  auto found = found_.find(name);
  if (found == found_.end()) {
    found = found_.emplace(std::string(name), Found{.entry = GetFlagInfo(name)}).first;
  }
  return found->second;
}

const FlagEntry* FlagReader::Find(std::string_view name) { return Locate(name).entry.get(); }

std::string FlagReader::Get(std::string_view name) {
  // Read before the value, so that a change after it shows at the next call.
  const uint64_t writes = FlagWrites();
  Found& found = Locate(name);
  if (!found.entry) return {};
  if (found.read_at != writes) {
    found.text = found.entry->get();
    found.read_at = writes;
  }
  return found.text;
}

std::string NearestFlagName(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  std::string nearest;
  size_t least = std::numeric_limits<size_t>::max();
  for (const auto& [candidate, flag] : registry().flags) {
    if (const size_t distance = EditDistance(name, candidate); distance < least) {
      least = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

std::vector<std::string> UnclaimedFlagNames() {
  std::lock_guard lock(registry().mutex);
  std::vector<std::string> names;
  for (const auto& [name, value] : registry().unclaimed) names.push_back(name);
  return names;
}

}  // namespace qor::cvar

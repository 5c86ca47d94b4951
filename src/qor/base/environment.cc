#include "qor/base/environment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace qor {
namespace {

constinit std::mutex g_mutex;

}  // namespace

std::optional<std::string> GetEnv(const std::string& name) {
  std::lock_guard lock(g_mutex);
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return value;
}

std::optional<std::string> GetNonEmptyEnv(const std::string& name) {
  std::optional<std::string> value = GetEnv(name);
  return value == "" ? std::nullopt : value;
}

void SetEnv(const std::string& name, const std::string& value) {
  std::lock_guard lock(g_mutex);
  setenv(name.c_str(), value.c_str(), /*replace=*/1);
}

void UnsetEnv(const std::string& name) {
  std::lock_guard lock(g_mutex);
  unsetenv(name.c_str());
}

std::vector<std::string> SnapshotEnv(const std::vector<std::string>& without) {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view variable = *entry;
    const std::string_view name = variable.substr(0, variable.find('='));
    if (std::ranges::find(without, name) == without.end()) variables.emplace_back(variable);
  }
  return variables;
}

}  // namespace qor

// The process environment behind one lock, since workers read it while the UI thread changes it.
// The project's code uses nothing else to read or change it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qor {

std::optional<std::string> GetEnv(const std::string& name);
// For a variable whose empty value means the same as none.
std::optional<std::string> GetNonEmptyEnv(const std::string& name);
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// Every variable as "NAME=value", but for those named in `without`.
std::vector<std::string> SnapshotEnv(const std::vector<std::string>& without = {});

}  // namespace qor

#include "qor/base/path_case.h"

#include "qor/base/file.h"
#include "qor/base/text.h"

namespace qor {

namespace fs = std::filesystem;

std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  if (fs::exists(folder / name, error)) return folder / name;
  for (const fs::path& entry : ListFolder(folder)) {
    if (EqualsIgnoreCase(entry.filename().native(), name)) return entry;
  }
  return std::nullopt;
}

fs::path JoinIgnoringCase(fs::path folder, const fs::path& relative) {
  for (const fs::path& name : relative) folder = FindEntry(folder, name).value_or(folder / name);
  return folder;
}

}  // namespace qor

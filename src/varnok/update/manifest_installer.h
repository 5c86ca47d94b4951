// Updates a folder installation from a folder that holds a release's files. Nothing else may write
// the target meanwhile. Progress and failures are reported as lines of text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "varnok/update/manifest.h"

namespace varnok::update {

// May be empty.
using Report = std::function<void(const std::string& line)>;

struct InstallResult {
  enum class Code { kInstalled, kNotInSource, kCannotStage, kUndone };

  Code code = Code::kInstalled;
  // The file that failed.
  std::string path;
  // The system's error text, for kCannotStage.
  std::string detail;
};

struct SourceResult {
  std::vector<std::string> installed;
  // The names that the source has no matching copy of.
  std::vector<std::string> missing;
  InstallResult install;
};

// Puts all of the files in place, or leaves the target as it was.
InstallResult InstallFiles(const std::filesystem::path& source, const std::filesystem::path& target,
                           const std::vector<std::string>& paths, const Report& report);

// Installs those of the named files whose copies in the source match the manifest.
SourceResult InstallFromSource(const std::filesystem::path& source,
                               const std::filesystem::path& target, const Manifest& manifest,
                               const std::vector<std::string>& names, const Report& report);

// Removes the unchanged files that only the old manifest lists, and returns their paths.
std::vector<std::string> RetireFiles(const std::filesystem::path& target,
                                     const Manifest& old_manifest, const Manifest& new_manifest,
                                     const Protected& is_protected, const Report& report);

// Removes the replaced files that an earlier install could not.
void RemoveOldCopies(const std::filesystem::path& target, const Manifest& manifest);

}  // namespace varnok::update

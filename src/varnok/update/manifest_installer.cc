/*
 * Installs files from an unpacked release into a folder, and removes those that a new release has
 * dropped. InstallFiles drives a Transaction through three rounds: check every path, copy every
 * file beside its target as ".new", then swap by renaming, with the old file kept as ".old".
 * Unless it is committed, its destructor undoes the work. InstallFromSource lets only files that
 * match the manifest into that process. RetireFiles works apart from it, by comparing two
 * manifests.
 */
#include "varnok/update/manifest_installer.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <ranges>
#include <set>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "varnok/update/download.h"

namespace varnok::update {
namespace {

namespace fs = std::filesystem;
using Code = InstallResult::Code;

template <typename... Args>
void Say(const Report& report, fmt::format_string<Args...> format, Args&&... args) {
  // The report may be an empty function, and then nothing is formatted.
  if (report) report(fmt::format(format, std::forward<Args>(args)...));
}

// Staged and kept files lie in the target's own folder, so putting them in place takes only a
// rename there, not another copy.
fs::path Staged(const fs::path& file) { return file.native() + kStagedSuffix; }
fs::path KeptAside(const fs::path& file) { return file.native() + kKeptAsideSuffix; }

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::error_code Rename(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return error;
}

// Removes a folder, given relative to the root, and those above it for as long as they are empty.
void PruneEmpty(const fs::path& root, fs::path folder) {
  while (!folder.empty() && rmdir((root / folder).c_str()) == 0) folder = folder.parent_path();
}

// A path that was swapped twice would lose its original.
std::vector<std::string> WithoutRepeats(std::vector<std::string> paths) {
  std::set<std::string> seen;
  // The first of equal paths stays. Letter case counts here, unlike in Manifest::Find.
  std::erase_if(paths, [&](const std::string& path) { return !seen.insert(path).second; });
  return paths;
}

// One install, which takes back all that it has done unless it is committed.
class Transaction {
 public:
  // Keeps references only, so all three arguments must outlive the transaction.
  Transaction(const fs::path& source, const fs::path& target, const Report& report)
      : source_(source), target_(target), report_(report) {}
  // A copy would undo the same steps a second time.
  Transaction(const Transaction&) = delete;
  // The order matters: old files return first, newest swap first, then leftover copies go, and
  // last the new folders, inner ones before outer ones. rmdir refuses a folder that is not empty,
  // so one that has gained other files stays. After Commit the lists are empty and nothing
  // happens.
  ~Transaction() {
    for (const Swapped& swap : swapped_ | std::views::reverse) Undo(swap);
    for (const fs::path& file : staged_) qor::RemoveFile(file);
    for (const fs::path& folder : new_folders_ | std::views::reverse) rmdir(folder.c_str());
  }

  // Copies the file beside its target.
  InstallResult Stage(const std::string& path) {
    if (!qor::IsFile(PathOf(source_, path))) return NotInSource(path);
    CreateFoldersFor(path);
    const fs::path staged = Staged(PathOf(target_, path));
    std::error_code error;
    fs::copy_file(PathOf(source_, path), staged, fs::copy_options::overwrite_existing, error);
    // A failed copy may have left a part behind.
    if (qor::IsFile(staged)) staged_.push_back(staged);
    if (!error) return {};
    Say(report_, "install: could not write {}.new: {}", path, error.message());
    return {Code::kCannotStage, path, error.message()};
  }

  // Puts the staged copy in its place and keeps the old file aside.
  InstallResult Swap(const std::string& path) {
    const Swapped swap{PathOf(target_, path), Exists(PathOf(target_, path))};
    if (swap.kept_old) {
      // Clears away a copy left by an earlier install, so that the name is free for the present
      // file.
      qor::RemoveFile(KeptAside(swap.file));
      if (const std::error_code error = Rename(swap.file, KeptAside(swap.file))) {
        Say(report_, "install: {} is in use ({}): undoing the update", path, error.message());
        return {Code::kUndone, path};
      }
    }
    // Recorded between the two renames on purpose. Any earlier, and a failure to move the old file
    // aside would make Undo delete that file, still in its place; any later, and a failure of the
    // next rename would leave the old file aside.
    swapped_.push_back(swap);
    if (const std::error_code error = Rename(Staged(swap.file), swap.file)) {
      Say(report_, "install: could not put {} in place ({}): undoing the update", path,
          error.message());
      return {Code::kUndone, path};
    }
    return {};
  }

  // Refuses a path that would leave the folders.
  InstallResult Admit(const std::string& path) {
    return SafePath(path) ? InstallResult{} : NotInSource(path);
  }

  void Commit() {
    for (const Swapped& swap : swapped_) {
      if (swap.kept_old) qor::RemoveFile(KeptAside(swap.file));
    }
    // The destructor works from these lists. If they stayed filled, it would remove the files just
    // installed.
    swapped_.clear();
    staged_.clear();
    new_folders_.clear();
  }

 private:
  struct Swapped {
    fs::path file;
    bool kept_old;
  };

  InstallResult NotInSource(const std::string& path) {
    Say(report_, "install: not in the update: {}", path);
    return {Code::kNotInSource, path};
  }

  void CreateFoldersFor(const fs::path& path) {
    fs::path folder = target_;
    for (const fs::path& name : path.parent_path()) {
      folder /= name;
      // Must be asked before the folders are created. For "a/b/c.txt" with only "a" present, just
      // "a/b" is recorded, and an undo leaves "a" alone.
      if (!Exists(folder)) new_folders_.push_back(folder);
    }
    qor::CreateFolders(folder);
  }

  void Undo(const Swapped& swap) {
    // A new file that cannot be removed is renamed instead, to free the name for the old one.
    if (!qor::RemoveFile(swap.file)) Rename(swap.file, swap.file.native() + ".undo");
    if (!swap.kept_old) return;
    // A failure is only reported, and the remaining swaps are still undone.
    if (const std::error_code error = Rename(KeptAside(swap.file), swap.file)) {
      Say(report_, "install: UNDO could not put back {}: {}", Utf8(swap.file), error.message());
    }
  }

  const fs::path& source_;
  const fs::path& target_;
  const Report& report_;
  std::vector<fs::path> new_folders_;
  std::vector<fs::path> staged_;
  std::vector<Swapped> swapped_;
};

// `versions` are the old manifest's entries of one path.
bool Retire(const fs::path& target, const std::vector<const FileEntry*>& versions,
            const Report& report) {
  // Needs at least one entry; RetireFiles makes a group only when it has one to add.
  const std::string& path = versions.front()->path;
  const fs::path file = PathOf(target, path);
  if (!qor::FileSize(file)) return false;
  // Matching one of the listed versions is enough. A file that matches none has been changed since
  // its release and is kept.
  if (std::ranges::none_of(versions,
                           [&](const FileEntry* entry) { return entry->Describes(file); })) {
    Say(report, "retire: kept {} (changed)", path);
    return false;
  }
  std::error_code error;
  // A file that cannot be deleted is moved aside as ".old", which also counts as removed, since
  // its name is free.
  if (!fs::remove(file, error) && Rename(file, KeptAside(file))) {
    Say(report, "retire: could not remove {}: {}", path, error.message());
    return false;
  }
  Say(report, "retire: removed {}", path);
  return true;
}

}  // namespace

InstallResult InstallFiles(const fs::path& source, const fs::path& target,
                           const std::vector<std::string>& paths, const Report& report) {
  const std::vector<std::string> files = WithoutRepeats(paths);
  Transaction transaction(source, target, report);
  // Each step runs over all files before the next begins, so a missing source file or a full disk
  // shows up before any installed file is touched. If the second of three swaps fails, the return
  // destroys the transaction, which puts the first file back.
  for (const auto step : {&Transaction::Admit, &Transaction::Stage, &Transaction::Swap}) {
    for (const std::string& path : files) {
      InstallResult result = (transaction.*step)(path);
      if (result.code != Code::kInstalled) return result;
    }
  }
  transaction.Commit();
  Say(report, "install: {} files installed", files.size());
  return {};
}

SourceResult InstallFromSource(const fs::path& source, const fs::path& target,
                               const Manifest& manifest, const std::vector<std::string>& names,
                               const Report& report) {
  SourceResult result;
  std::vector<std::string> good;
  for (const std::string& name : names) {
    const FileEntry* entry = manifest.Find(name);
    if (entry && entry->Describes(PathOf(source, entry->path))) {
      // Takes the manifest's spelling, not the caller's. Two names that differ only in letter case
      // therefore become the same path twice, which is why repeats are dropped below.
      good.push_back(entry->path);
    } else {
      result.missing.push_back(name);
      Say(report, "finish: the download has no matching copy of {}", name);
    }
  }
  // Names without a match do not hold up the others. With none left, the install result keeps its
  // default, which counts as installed, and the installed list is empty.
  if (!good.empty()) result.install = InstallFiles(source, target, good, report);
  if (result.install.code == Code::kInstalled) result.installed = WithoutRepeats(good);
  return result;
}

std::vector<std::string> RetireFiles(const fs::path& target, const Manifest& old_manifest,
                                     const Manifest& new_manifest, const Protected& is_protected,
                                     const Report& report) {
  std::map<std::string, std::vector<const FileEntry*>> dropped;
  for (const FileEntry& entry : old_manifest.files) {
    // The lowered key gathers entries whose paths differ only in letter case, so Retire sees all
    // listed versions of one file together.
    const std::string key = qor::ToLower(entry.path);
    if (!new_manifest.Find(key) && !is_protected(key) && key != kManifestName) {
      dropped[key].push_back(&entry);
    }
  }
  std::vector<std::string> removed;
  for (const auto& [key, versions] : dropped) {
    if (Retire(target, versions, report)) removed.push_back(versions.front()->path);
  }
  // Climbs from each removed file's folder and stops at the first one that is not empty, or before
  // the target itself.
  for (const std::string& path : removed) PruneEmpty(target, fs::path(path).parent_path());
  return removed;
}

void RemoveOldCopies(const fs::path& target, const Manifest& manifest) {
  for (const FileEntry& entry : manifest.files) {
    // Goes by the manifest's paths, so other files that end in ".old" stay.
    const fs::path copy = KeptAside(PathOf(target, entry.path));
    if (qor::IsFile(copy)) qor::RemoveFile(copy);
  }
}

}  // namespace varnok::update

#include "varnok/menu/setup/file_browser.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool IsFullFolder(const fs::path& path) {
  std::error_code error;
  return IsFolder(path) && !fs::is_empty(path, error) && !error;
}

// The first of the usual mount points that holds anything.
std::optional<fs::path> DrivesFolder() {
  const std::string user = qor::GetEnv("USER").value_or("");
  for (const fs::path& folder : {fs::path("/run/media") / user, fs::path("/run/media"),
                                 fs::path("/media") / user, fs::path("/media"), fs::path("/mnt")}) {
    if (IsFullFolder(folder)) return folder;
  }
  return std::nullopt;
}

// Without a trailing separator, so that the parent is the folder above.
fs::path Normal(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

// An entry with its name in lower case, which the order compares as unsigned bytes.
struct Listed {
  std::string key;
  BrowseEntry entry;
};

void SortInto(std::vector<Listed>& listed, std::vector<BrowseEntry>& entries) {
  std::ranges::sort(listed, {}, &Listed::key);
  for (Listed& item : listed) entries.push_back(std::move(item.entry));
}

// Lists the folder into the browser, or gives why not and changes nothing.
std::error_code ListInto(FileBrowser& browser, const fs::path& folder) {
  std::error_code error;
  std::optional<std::vector<BrowseEntry>> listed = ListFolder(folder, error);
  if (!listed) return error;
  browser.browse_entries.clear();
  if (!IsRootFolder(folder)) browser.browse_entries.push_back({"..", true, 0});
  browser.browse_entries.insert(browser.browse_entries.end(),
                                std::make_move_iterator(listed->begin()),
                                std::make_move_iterator(listed->end()));
  browser.browse_folder = folder;
  const auto& entries = browser.browse_entries;
  browser.browse_row = entries.size() > 1 && entries.front().name == ".." ? 1 : 0;
  browser.browse_top = 0;
  browser.browse_message.clear();
  return {};
}

// A folder, or a path that cannot be looked at, which may be one. A path that is gone or names a
// file is as good as none.
bool MayBeFolder(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return fs::is_directory(status) || (error && status.type() != fs::file_type::not_found);
}

// Lists the nearest folder above `folder` that can be listed, short of the root.
bool ListAbove(FileBrowser& browser, const fs::path& folder) {
  for (fs::path above = folder.parent_path(); !above.empty() && !IsRootFolder(above);
       above = above.parent_path()) {
    if (!ListInto(browser, above)) return true;
  }
  return false;
}

// A folder that the browser does not open at, though the player would look for it there.
struct Missed {
  // The start of the sentence that says why.
  std::string what;
  std::error_code why;
};

Missed MissedRemembered(const fs::path& folder, const std::error_code& why) {
  const std::string name = folder.has_filename() ? folder.filename().string() : folder.string();
  QOR_LOG_INFO("VN setup: our file browser cannot open {} ({}), the folder it remembers",
               folder.string(), why.message());
  return {fmt::format("The folder you used last, {},", name), why};
}

void SayWhereInstead(FileBrowser& browser, const Missed& missed, std::string_view instead) {
  browser.browse_message = fmt::format("{} cannot be opened ({}), so here is {}.", missed.what,
                                       missed.why.message(), instead);
}

void SayCannotOpen(FileBrowser& browser, const fs::path& folder, const std::error_code& why) {
  browser.browse_message =
      fmt::format("That folder cannot be opened. The system says: {}.", why.message());
  QOR_LOG_INFO("VN setup: our file browser cannot open {} ({})", folder.string(), why.message());
}

}  // namespace

std::vector<Place> BrowsePlaces() {
  const fs::path home = qor::GetNonEmptyEnv("HOME").value_or("/");
  std::vector<Place> places{{"Home", home}};
  for (const char* name : {"Downloads", "Desktop"}) {
    if (IsFolder(home / name)) places.push_back({name, home / name});
  }
  if (const auto drives = DrivesFolder()) places.push_back({"Drives", *drives});
  places.push_back({"Computer", "/"});
  return places;
}

std::optional<std::vector<BrowseEntry>> ListFolder(const fs::path& folder, std::error_code& error) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) {
    error.assign(errno, std::generic_category());
    return std::nullopt;
  }
  error.clear();
  std::vector<Listed> folders, files;
  // A failure to read further keeps what was read.
  while (folders.size() + files.size() < kBrowseMaxEntries) {
    const dirent* found = readdir(listing.get());
    if (!found) break;
    std::string name = found->d_name;
    if (name.empty() || name.front() == '.') continue;
    // Links count as what they lead to; a broken one is left out with the devices and sockets.
    struct stat status;
    if (fstatat(dirfd(listing.get()), found->d_name, &status, 0) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      folders.push_back({qor::ToLower(name), {std::move(name), true, 0}});
    } else if (S_ISREG(status.st_mode)) {
      const auto size = static_cast<uint64_t>(status.st_size);
      files.push_back({qor::ToLower(name), {std::move(name), false, size}});
    }
  }
  std::vector<BrowseEntry> entries;
  entries.reserve(folders.size() + files.size());
  SortInto(folders, entries);
  SortInto(files, entries);
  return entries;
}

bool IsRootFolder(const fs::path& folder) { return folder == folder.root_path(); }

void BrowseLoad(FileBrowser& browser, const fs::path& chosen) {
  const fs::path folder = Normal(chosen);
  if (const std::error_code why = ListInto(browser, folder)) SayCannotOpen(browser, folder, why);
}

void BrowseStart(FileBrowser& browser, const fs::path& remembered,
                 const std::optional<fs::path>& home) {
  const fs::path folder = Normal(remembered);
  std::optional<Missed> missed;
  if (MayBeFolder(folder)) {
    const std::error_code why = ListInto(browser, folder);
    if (!why) return;
    missed = MissedRemembered(folder, why);
    if (ListAbove(browser, folder)) {
      return SayWhereInstead(browser, *missed, "the nearest folder above it that can be");
    }
  }
  if (home) {
    const std::error_code why = ListInto(browser, Normal(*home));
    if (!why) {
      if (missed) SayWhereInstead(browser, *missed, "your home folder");
      return;
    }
    QOR_LOG_INFO("VN setup: our file browser cannot open {} ({}), the home folder", home->string(),
                 why.message());
    if (!missed) missed = Missed{"Your home folder", why};
  }
  if (const std::error_code why = ListInto(browser, "/")) return SayCannotOpen(browser, "/", why);
  if (missed) SayWhereInstead(browser, *missed, "the top folder of the computer");
}

bool StorableSetting(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

std::string SizeText(uint64_t size) {
  constexpr double kKilo = 1 << 10, kMega = 1 << 20, kGiga = 1 << 30;
  const double bytes = static_cast<double>(size);
  if (bytes >= kGiga) return fmt::format("{:.1f} GB", bytes / kGiga);
  if (bytes >= kMega) return fmt::format("{:.0f} MB", bytes / kMega);
  return fmt::format("{:.0f} KB", bytes / kKilo);
}

}  // namespace varnok::menu

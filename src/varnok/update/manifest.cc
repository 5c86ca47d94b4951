/*
 * Reads manifests and compares an installed folder with them in both directions. ParseManifest
 * admits only entries with a well-formed digest, size and path, and one bad line rejects the whole
 * text. MissingOrWrong then goes from the entries to the disk, and Unlisted from the disk to the
 * entries. Both pass over what Protected covers. Paths are compared without regard to letter case
 * but kept as written, because they also open the files.
 */
#include "varnok/update/manifest.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <set>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "varnok/update/sha256.h"

namespace varnok::update {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLongestPath = 1024;
// Fifteen digits stay below 10^15, far within 64 bits, so reading the size cannot overflow.
constexpr size_t kMostSizeDigits = 15;
// The "/" at the end keeps "game/" from covering "gamepad.txt". The names must be in lower case,
// as they are compared with a lowered path.
constexpr std::array kPlayerFolders{"game/", "user/", "logs/", "cache/", "crashes/"};

// Returns what is wrong with the line; nothing when `entry` has been filled.
std::string ParseFileLine(std::string_view line, FileEntry& entry) {
  const size_t first = line.find(' ');
  const size_t second = first == line.npos ? first : line.find(' ', first + 1);
  if (second == line.npos) return "not \"<sha256> <size> <path>\"";
  const std::string_view hash = line.substr(0, first);
  const std::string_view size = line.substr(first + 1, second - first - 1);
  // The rest of the line, so a path may contain spaces.
  const std::string_view path = line.substr(second + 1);
  if (hash.size() != kSha256Digits || !qor::AllHexDigits(hash)) return "not a sha256";
  if (size.size() > kMostSizeDigits || !qor::AllDigits(size)) return "not a size";
  if (!SafePath(path)) return fmt::format("unsafe path {}", path);
  // The digest is lowered because Describes compares it as exact text.
  entry = {std::string(path), qor::LeadingInteger<uint64_t>(size), qor::ToLower(hash)};
  return {};
}

bool IsKeptAside(std::string_view lower_path) {
  // Expects a lowered path. A file named just ".old" at the root does not count, as no name is
  // left in front of the suffix.
  return lower_path.ends_with(kKeptAsideSuffix) && lower_path != kKeptAsideSuffix;
}

}  // namespace

bool FileEntry::Describes(const fs::path& file) const {
  // The size is compared first, so a file of another length is not read for its digest.
  return qor::FileSize(file) == size && FileSha256(file) == sha256;
}

const FileEntry* Manifest::Find(std::string_view path) const {
  const auto found = std::ranges::find_if(
      files, [path](const FileEntry& entry) { return qor::EqualsIgnoreCase(entry.path, path); });
  return found == files.end() ? nullptr : &*found;
}

std::optional<Manifest> ParseManifest(std::string_view text, std::string* error) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  qor::ConsumePrefix(text, kByteOrderMark);
  Manifest manifest;
  int number = 0;
  for (std::string_view line : qor::SplitLines(text)) {
    // Counts blank lines and comments too, so that an error names the line as an editor shows it.
    ++number;
    if (line.empty() || line.starts_with('#')) continue;
    if (qor::ConsumePrefix(line, "version ")) {
      manifest.version = line;
      continue;
    }
    const std::string problem = ParseFileLine(line, manifest.files.emplace_back());
    if (!problem.empty()) {
      if (error) *error = fmt::format("line {}: {}", number, problem);
      return std::nullopt;
    }
  }
  return manifest;
}

std::optional<Manifest> ReadManifest(const fs::path& file, std::string* error) {
  if (const auto text = qor::ReadTextFile(file)) return ParseManifest(*text, error);
  if (error) *error = "cannot read";
  return std::nullopt;
}

// Splitting at "/" leaves an empty part for a leading, trailing or doubled slash, so "/a", "a/"
// and "a//b" are refused, as is "a/../b". "a..b" passes.
bool SafePath(std::string_view path) {
  // The parameter is unsigned so that the bytes of non-ASCII UTF-8 letters, 0x80 and above, do not
  // turn negative and count as control characters.
  const auto is_forbidden = [](uint8_t c) { return c < ' ' || c == ':' || c == '\\'; };
  const auto is_no_name = [](std::string_view part) {
    return part.empty() || part == "." || part == "..";
  };
  return path.size() <= kLongestPath && std::ranges::none_of(path, is_forbidden) &&
         std::ranges::none_of(qor::Split(path, '/'), is_no_name);
}

fs::path PathOf(const fs::path& root, std::string_view path) {
  return root / fs::path(path, fs::path::generic_format);
}

std::string Utf8(const fs::path& path) { return path.generic_string(); }

Protected::Protected(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // "Mods\Own/" becomes "mods/own", the form that the call operator compares with.
    const std::string name = qor::ReplaceAll(qor::ToLower(qor::TrimEnd(folder, "/\\")), "\\", "/");
    if (!name.empty()) folders_.push_back(name);
  }
}

bool Protected::operator()(std::string_view path) const {
  const std::string lower = qor::ToLower(path);
  return std::ranges::any_of(kPlayerFolders,
                             [&](auto folder) { return lower.starts_with(folder); }) ||
         std::ranges::any_of(folders_,
                             [&](auto& folder) { return (lower + "/").starts_with(folder + "/"); });
}

std::vector<std::string> MissingOrWrong(const fs::path& root, const Manifest& manifest,
                                        const Protected& is_protected, uint64_t hash_limit) {
  std::vector<std::string> paths;
  for (const FileEntry& entry : manifest.files) {
    if (is_protected(entry.path)) continue;
    const fs::path file = PathOf(root, entry.path);
    const bool fine =
        entry.size > hash_limit ? qor::FileSize(file) == entry.size : entry.Describes(file);
    if (!fine) paths.push_back(entry.path);
  }
  return paths;
}

std::vector<std::string> Unlisted(const fs::path& root, const Manifest& manifest,
                                  const Protected& is_protected) {
  // The manifest need not list itself, so its own name is known from the start.
  std::set<std::string> known{std::string(kManifestName)};
  for (const FileEntry& entry : manifest.files) known.insert(qor::ToLower(entry.path));

  std::vector<std::string> paths;
  std::error_code error;
  // With the error code nothing is thrown: a root that cannot be opened gives an empty list, and a
  // later error ends the walk with what was found so far.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (!qor::IsFile(it->path())) continue;
    const std::string path = Utf8(it->path().lexically_relative(root));
    const std::string lower = qor::ToLower(path);
    if (!is_protected(path) && !known.contains(lower) && !IsKeptAside(lower)) paths.push_back(path);
  }
  // A directory walk has no specified order.
  std::ranges::sort(paths);
  return paths;
}

}  // namespace varnok::update

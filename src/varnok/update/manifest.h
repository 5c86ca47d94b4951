// The manifest of a folder installation, which lists each file of a release with its digest and
// size, and the surveys of an installed folder against it. Paths are relative and use "/".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::update {

// In lower case, as all comparisons of paths here are.
inline constexpr std::string_view kManifestName = "vn-files.txt";
// What follows a replaced file's name while it is kept aside.
inline constexpr char kKeptAsideSuffix[] = ".old";

struct FileEntry {
  // Whether the file has this size and digest.
  bool Describes(const std::filesystem::path& file) const;

  std::string path;
  uint64_t size = 0;
  std::string sha256;
};

struct Manifest {
  // The first entry with that path in any letter case, or null.
  const FileEntry* Find(std::string_view path) const;

  std::string version;
  std::vector<FileEntry> files;
};

// Empty at the first bad line, which `error` then names.
std::optional<Manifest> ParseManifest(std::string_view text, std::string* error = nullptr);
std::optional<Manifest> ReadManifest(const std::filesystem::path& file,
                                     std::string* error = nullptr);

// Whether the path stays inside the folder that it is joined to.
bool SafePath(std::string_view path);
// The folder joined with a manifest's path, whose parts are separated by "/".
std::filesystem::path PathOf(const std::filesystem::path& root, std::string_view path);
// The path with "/" between its parts, as UTF-8 text.
std::string Utf8(const std::filesystem::path& path);

// The places that belong to the player, which the installer leaves alone.
class Protected {
 public:
  // `folders` come on top of the game, user, logs, cache and crashes folders.
  explicit Protected(const std::vector<std::string>& folders = {});

  bool operator()(std::string_view path) const;

 private:
  std::vector<std::string> folders_;
};

// The listed files that are absent or differ. One above `hash_limit` is judged by its size alone.
std::vector<std::string> MissingOrWrong(const std::filesystem::path& root, const Manifest& manifest,
                                        const Protected& is_protected, uint64_t hash_limit);
// The files under the root that the manifest does not know, sorted.
std::vector<std::string> Unlisted(const std::filesystem::path& root, const Manifest& manifest,
                                  const Protected& is_protected);

}  // namespace varnok::update

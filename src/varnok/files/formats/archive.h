// The game's resource archives (".plbk"). Nothing here logs, and any thread may load one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok {

// A whole archive in memory.
class Archive {
 public:
  struct Entry {
    // A path with forward slashes.
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  // Empty for a file that is damaged or does not fit in memory.
  static std::optional<Archive> Parse(std::vector<uint8_t> file);

  // In the table's order. Of two with one name, the later has taken the earlier's place.
  const std::vector<Entry>& entries() const { return entries_; }
  // Empty for an entry that lies outside the data. The bytes live as long as the archive.
  std::optional<std::span<const uint8_t>> BytesOf(const Entry& entry) const;
  // The same by exact name.
  std::optional<std::span<const uint8_t>> Find(const std::string& name) const;
  // The same for the first entry of that name in any letter case.
  std::optional<std::span<const uint8_t>> FindIgnoringCase(std::string_view name) const;

 private:
  bool ReadTable(std::span<const uint8_t> table);

  std::vector<uint8_t> data_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

std::optional<Archive> LoadArchive(const std::filesystem::path& path);

// Copies of the named entries, in the order of the names. False, with `out` emptied, when the
// archive cannot be read or any name is missing or lies outside the data. An archive that loads
// answers true to no names.
bool ReadPlbkEntries(const std::filesystem::path& path, std::span<const std::string> names,
                     std::vector<std::vector<uint8_t>>& out);
// The same for one entry; `out` is untouched when false.
bool ReadPlbkEntry(const std::filesystem::path& path, const std::string& name,
                   std::vector<uint8_t>& out);

// A file or folder below the one that holds the game's archives, in whatever letter case.
std::filesystem::path GameDataPath(const std::filesystem::path& game_dir,
                                   const std::filesystem::path& relative = {});

// The first member of a gzip stream, unchecked against its CRC. Empty when it is damaged or would
// pass 4 GiB.
std::optional<std::vector<uint8_t>> Gunzip(std::span<const uint8_t> member);

}  // namespace varnok

// Steam's binary key-value format, in which each account keeps its list of non-Steam games.
// A file that is accepted is written back byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::steam {

struct Node;
using Nodes = std::vector<Node>;

// One key and its value; only the field of its type counts.
struct Node {
  enum class Type : uint8_t { kMap = 0, kString = 1, kInteger = 2, kRaw4 = 3, kRaw8 = 7 };

  static Node Map(std::string key, Nodes children = {});
  static Node String(std::string key, std::string text = {});
  static Node Integer(std::string key, int32_t number = 0);

  Type type = Type::kMap;
  std::string key;
  std::string text;
  int32_t number = 0;
  std::vector<uint8_t> raw;
  Nodes children;
};

// Empty unless the bytes are exactly one well-formed map.
std::optional<Nodes> ParseMap(std::span<const uint8_t> bytes);
std::vector<uint8_t> WriteMap(const Nodes& nodes);

// The first node with that key in any letter case, or null.
Node* FindMember(Nodes& nodes, std::string_view key);
// Makes the member a string, in its place when it exists.
void SetString(Nodes& nodes, std::string_view key, std::string value);
// Among the members of the "shortcuts" map, the entry that starts `exe`, or null.
Node* FindShortcut(Nodes& entries, const std::filesystem::path& exe);

// The number that names an entry's pictures and settings. `exe_text` is as stored, quotes included.
uint32_t ShortcutAppId(std::string_view exe_text, std::string_view app_name);
std::string_view Unquote(std::string_view text);

}  // namespace varnok::steam

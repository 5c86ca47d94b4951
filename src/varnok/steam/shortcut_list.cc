/*
 * Reads Steam's binary key-value data into a tree of nodes, and writes such a tree back in the
 * same order. ReadMap and ReadValue call each other for nested maps, and AppendMap mirrors them. A
 * value type that is not known here makes ParseMap refuse the whole input, so nothing is silently
 * dropped when a list is rewritten. The lookup functions return pointers into the node vectors,
 * which hold only until such a vector grows.
 */
#include "varnok/steam/shortcut_list.h"

#include <zlib.h>

#include <algorithm>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"
#include "qor/base/text.h"

namespace varnok::steam {
namespace {

namespace fs = std::filesystem;
using Type = Node::Type;

constexpr uint8_t kEndOfMap = 8;
// Bounds the recursion, so that a damaged file cannot exhaust the stack.
constexpr int kDeepestNesting = 64;

bool ReadMap(qor::BinaryReader& reader, Nodes& nodes, int depth);

bool ReadValue(qor::BinaryReader& reader, Node& node, int depth) {
  switch (node.type) {
    case Type::kMap:
      return depth < kDeepestNesting && ReadMap(reader, node.children, depth + 1);
    case Type::kString:
      node.text = reader.CString();
      return true;
    case Type::kInteger:
      node.number = reader.Read<int32_t>();
      return true;
    case Type::kRaw4:
    case Type::kRaw8: {
      // Values of these two types are carried along as plain bytes, so that they can be written
      // back unchanged.
      const auto raw = reader.Bytes(node.type == Type::kRaw4 ? 4 : 8);
      node.raw.assign(raw.begin(), raw.end());
      return true;
    }
  }
  return false;
}

bool ReadMap(qor::BinaryReader& reader, Nodes& nodes, int depth) {
  for (uint8_t tag; (tag = reader.U8()) != kEndOfMap;) {
    Node node{.type = static_cast<Type>(tag), .key = std::string(reader.CString())};
    // ReadValue does not ask whether the reader ran out within a string or number. That is left to
    // the ok() test in the next round.
    if (!reader.ok() || !ReadValue(reader, node, depth)) return false;
    nodes.push_back(std::move(node));
  }
  return true;
}

void AppendMap(qor::BinaryWriter& writer, const Nodes& nodes) {
  for (const Node& node : nodes) {
    writer.Write(node.type);
    writer.CString(node.key);
    switch (node.type) {
      case Type::kMap:
        AppendMap(writer, node.children);
        break;
      case Type::kString:
        writer.CString(node.text);
        break;
      case Type::kInteger:
        writer.Write(node.number);
        break;
      case Type::kRaw4:
      case Type::kRaw8:
        writer.Bytes(node.raw);
        break;
    }
  }
  // The outermost map gets this mark too: a list with an empty "shortcuts" map ends in two of
  // them.
  writer.U8(kEndOfMap);
}

// Links are not followed: Steam starts the path as it is written.
bool SamePath(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Compares the text after tidying, so "/a/./b/../c" equals "/a/c". A relative path is taken from
  // the current folder.
  return fs::absolute(a, error).lexically_normal().native() ==
         fs::absolute(b, error).lexically_normal().native();
}

}  // namespace

Node Node::Map(std::string key, Nodes children) {
  return {.type = Type::kMap, .key = std::move(key), .children = std::move(children)};
}

Node Node::String(std::string key, std::string text) {
  return {.type = Type::kString, .key = std::move(key), .text = std::move(text)};
}

Node Node::Integer(std::string key, int32_t number) {
  return {.type = Type::kInteger, .key = std::move(key), .number = number};
}

std::optional<Nodes> ParseMap(std::span<const uint8_t> bytes) {
  qor::BinaryReader reader(bytes, std::endian::little);
  Nodes nodes;
  // Bytes after the outermost map are refused, because the tree has no place for them and a
  // rewrite would lose them.
  if (!ReadMap(reader, nodes, /*depth=*/0) || reader.remaining() != 0) return std::nullopt;
  return nodes;
}

std::vector<uint8_t> WriteMap(const Nodes& nodes) {
  qor::BinaryWriter writer(std::endian::little);
  AppendMap(writer, nodes);
  return writer.Take();
}

Node* FindMember(Nodes& nodes, std::string_view key) {
  const auto found = std::ranges::find_if(
      nodes, [key](const Node& node) { return qor::EqualsIgnoreCase(node.key, key); });
  return found == nodes.end() ? nullptr : &*found;
}

void SetString(Nodes& nodes, std::string_view key, std::string value) {
  // The whole node is replaced, so a member of another type becomes a string. It keeps its
  // position and the spelling of its key.
  if (Node* member = FindMember(nodes, key)) {
    *member = Node::String(member->key, std::move(value));
  } else {
    nodes.push_back(Node::String(std::string(key), std::move(value)));
  }
}

Node* FindShortcut(Nodes& entries, const fs::path& exe) {
  for (Node& entry : entries) {
    const Node* member = FindMember(entry.children, "exe");
    const std::string_view path = member ? Unquote(member->text) : "";
    // An entry without a path is passed over before any path is compared.
    if (!path.empty() && SamePath(path, exe)) return &entry;
  }
  return nullptr;
}

uint32_t ShortcutAppId(std::string_view exe_text, std::string_view app_name) {
  const std::string text = std::string(exe_text).append(app_name);
  // A CRC-32 of the path text and the name with the top bit set, so ids start at 2147483648.
  // Stored as a signed number such an id is negative, and converting it back to unsigned restores
  // it.
  return crc32_z(0, qor::AsBytes(text).data(), text.size()) | 0x80000000;
}

std::string_view Unquote(std::string_view text) {
  // Takes off one pair at most. The length test keeps a lone quote from counting as both ends.
  const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  return quoted ? text.substr(1, text.size() - 2) : text;
}

}  // namespace varnok::steam

/*
 * Turns a document's bytes into a tree of nodes and looks nodes up in it. A parse resets the
 * reader, loads the string table and then jumps to the node stream. The table has to come first,
 * because names, attributes and text payloads are stored as indices into it. Failures are gathered
 * in ok(), which is tested after a group of reads rather than after each one.
 */
#include "varnok/files/formats/dbx.h"

#include <algorithm>
#include <cstddef>

namespace varnok::dbx {
namespace {

// The 28 bytes before the string table and one entry of it.
constexpr size_t kSmallestDocument = 32;
constexpr uint64_t kStringCountAt = 20;
constexpr uint64_t kStringTableAt = 28;
// The top level is depth 0, so 65 levels are read and a deeper one fails the document. This bounds
// the recursion.
constexpr int kDeepest = 64;

}  // namespace

Parser::Parser(std::span<const uint8_t> document)
    : document_(document), reader_(document, std::endian::big) {}

bool Parser::Parse(std::vector<Node>& nodes) {
  const size_t first = nodes.size();
  if (ReadHeader()) {
    while (reader_.remaining() > 0) {
      const size_t before = nodes.size();
      // False also comes from a name index of 0, which ends the stream without an error; ok()
      // tells the two apart at the end.
      if (ReadNode(nodes, /*depth=*/0)) continue;
      // A node that failed part of the way is not the document's.
      nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(before), nodes.end());
      break;
    }
  }
  return ok() && nodes.size() > first;
}

// Leaves the reader at the node stream.
bool Parser::ReadHeader() {
  reader_ = qor::BinaryReader(document_, std::endian::big);
  well_formed_ = true;
  strings_.assign(1, "");
  if (reader_.size() < kSmallestDocument || reader_.Text(8) != "{binary}") return false;
  // Taken before ReadStrings, which moves the reader.
  const uint32_t stream_at = reader_.U32();
  ReadStrings();
  reader_.Seek(stream_at);
  return ok();
}

// Each entry is its text's distance from the end of the table. With a count of 3 the entries lie
// at 28 and 32 and the texts begin at 36, so an entry of 5 leads to byte 41.
void Parser::ReadStrings() {
  // The count includes the index 0, which names no string.
  const uint64_t count = reader_.At<uint32_t>(kStringCountAt);
  // A count of 0 wraps in the subtraction below and gives 24, so the loop does not run.
  well_formed_ = count >= 2;
  const uint64_t texts_at = kStringTableAt + 4 * (count - 1);
  for (uint64_t entry = kStringTableAt; entry < texts_at && ok(); entry += 4) {
    reader_.Seek(texts_at + reader_.At<uint32_t>(entry));
    strings_.push_back(reader_.CString());
  }
}

// Seven bits a byte, lowest first, the top bit set when more follow: AC 02 gives 44 + 2 * 128 =
// 300. A fifth byte that asks for a sixth is an error.
uint32_t Parser::Varint() {
  uint32_t value = 0;
  for (int shift = 0; shift <= 28; shift += 7) {
    const uint32_t byte = reader_.U8();
    value |= (byte & 0x7F) << shift;
    if (!(byte & 0x80)) return value;
  }
  well_formed_ = false;
  return 0;
}

std::string_view Parser::String(uint32_t index) const {
  return index < strings_.size() ? strings_[index] : "";
}

bool Parser::ReadNode(std::vector<Node>& list, int depth) {
  if (depth > kDeepest) return well_formed_ = false;
  const uint32_t name = Varint();
  if (name == 0 || !ok()) return false;
  const uint32_t flags = reader_.U8();
  // The reference stays valid because the children go into the node's own list, not into `list`.
  Node& node = list.emplace_back(Node{.name = String(name)});
  for (uint32_t left = qor::Bits(flags, 0, 4); left > 0; --left) {
    // Read in its own statement, since the order in which arguments are evaluated is not fixed.
    const std::string_view attribute = String(Varint());
    node.attributes.emplace_back(attribute, String(Varint()));
  }
  ReadPayload(static_cast<Payload>(qor::Bits(flags, 4, 3)), node);
  const bool has_children = qor::Bits(flags, 7, 1);
  while (has_children && ReadNode(node.children, depth + 1)) continue;
  return ok();
}

void Parser::ReadPayload(Payload kind, Node& node) {
  if (kind == Payload::kText) {
    node.value = String(Varint());
  } else if (kind == Payload::kBytes) {
    node.bytes = reader_.Bytes(Varint());
  } else if (kind == Payload::kArray) {
    // In 64 bits, so that the product with the element size cannot overflow.
    const uint64_t count = Varint();
    node.element_size = reader_.U8();
    node.bytes = reader_.Bytes(count * node.element_size);
  } else if (kind != Payload::kNone) {
    // The length of an unknown kind is not known either, so the rest of the stream cannot be
    // found.
    well_formed_ = false;
  }
}

std::string_view Node::Attribute(std::string_view attribute_name) const {
  for (const auto& [key, text] : attributes) {
    if (key == attribute_name) return text;
  }
  return {};
}

const Node* Node::Field(std::string_view field_name) const {
  const auto found = std::ranges::find(children, field_name,
                                       [](const Node& child) { return child.Attribute("name"); });
  return found == children.end() ? nullptr : &*found;
}

// The pointers lead into `nodes` and last only while that tree is unchanged.
std::vector<const Node*> Instances(std::span<const Node> nodes, std::string_view type) {
  std::vector<const Node*> instances;
  for (const Node& top : nodes) {
    for (const Node& node : top.children) {
      if (node.name == "instance" && node.Attribute("type") == type) instances.push_back(&node);
    }
  }
  return instances;
}

}  // namespace varnok::dbx

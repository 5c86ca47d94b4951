// The game's binary documents, which describe its objects as a tree of elements.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/base/binary_reader.h"

namespace varnok::dbx {

// Its texts and bytes point into the document, which must outlive it.
struct Node {
  // The first attribute of that name; empty when there is none.
  std::string_view Attribute(std::string_view attribute_name) const;
  // The first child whose attribute "name" is that, or null.
  const Node* Field(std::string_view field_name) const;

  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  // The payload is a text, raw bytes, or an array of elements.
  std::string_view value;
  std::span<const uint8_t> bytes;
  uint32_t element_size = 0;
  std::vector<Node> children;
};

// Reads one document in the "{binary}" form: a header with a string table, then a stream of nodes.
// It works on the caller's bytes, which must outlive the parser and the nodes it gives. One thread
// at a time.
class Parser {
 public:
  explicit Parser(std::span<const uint8_t> document);

  // Appends the document's top-level nodes to `nodes`. False when the header or any node is
  // damaged or no node was read; the nodes read whole before the damage stay, and the caller
  // treats the document as unusable. Each call reads the document anew.
  bool Parse(std::vector<Node>& nodes);

 private:
  enum class Payload { kNone = 0, kText = 2, kBytes = 6, kArray = 7 };

  bool ok() const { return well_formed_ && reader_.ok(); }
  bool ReadHeader();
  void ReadStrings();
  uint32_t Varint();
  std::string_view String(uint32_t index) const;
  // False at the end of a list, and on an error.
  bool ReadNode(std::vector<Node>& list, int depth);
  void ReadPayload(Payload kind, Node& node);

  std::span<const uint8_t> document_;
  qor::BinaryReader reader_;
  bool well_formed_ = true;
  // Index 0 names no string.
  std::vector<std::string_view> strings_;
};

// The "instance" nodes of that type just below the top level, in the document's order.
std::vector<const Node*> Instances(std::span<const Node> nodes, std::string_view type);

}  // namespace varnok::dbx

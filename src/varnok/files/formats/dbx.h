// The game's binary documents, which describe its objects as a tree of elements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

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

// The top-level nodes. Empty for a document that is damaged or has none.
std::optional<std::vector<Node>> Parse(std::span<const uint8_t> document);

// The "instance" nodes of that type just below the top level, in the document's order.
std::vector<const Node*> Instances(std::span<const Node> nodes, std::string_view type);

}  // namespace varnok::dbx

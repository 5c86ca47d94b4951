// The game's binary documents, walked as the art extraction walks them.
#include "tests/fuzz/fuzz_input.h"
#include "varnok/files/formats/dbx.h"

namespace {

void Walk(const varnok::dbx::Node& node) {
  node.Attribute("name");
  node.Field("name");
  for (const varnok::dbx::Node& child : node.children) Walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<varnok::dbx::Node> nodes;
  if (!varnok::dbx::Parser(fuzz::Bytes(data, size)).Parse(nodes)) return 0;
  for (const varnok::dbx::Node& node : nodes) Walk(node);
  varnok::dbx::Instances(nodes, "instance");
  return 0;
}

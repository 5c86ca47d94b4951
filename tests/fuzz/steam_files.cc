// The Steam client's files that the program edits: the binary shortcut list, and an account's
// configuration text. The first byte chooses which.
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/steam/shortcut_list.h"
#include "varnok/steam/steam_input.h"

namespace {

using namespace varnok::steam;

void ShortcutList(std::span<const uint8_t> bytes) {
  const auto nodes = ParseMap(bytes);
  if (!nodes) return;
  // The list is rewritten from what was read, so it must come back byte for byte.
  fuzz::Require(std::ranges::equal(WriteMap(*nodes), bytes));
}

void Configuration(std::string_view text) {
  const auto edited = WithSteamInputOff(text, 0x80000001);
  if (!edited) return;
  // Editing it again finds it already off and changes nothing more.
  const auto again = WithSteamInputOff(*edited, 0x80000001);
  fuzz::Require(again && *again == *edited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    ShortcutList(fuzz::Bytes(data + 1, size - 1));
  } else {
    Configuration(fuzz::Text(data + 1, size - 1));
  }
  return 0;
}

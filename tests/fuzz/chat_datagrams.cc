// The datagrams that the chat relay sends to a client.
#include <variant>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/online/comms/engine/datagrams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = fuzz::Bytes(data, size);
  const auto message = varnok::comms::ParseRelayDatagram(bytes);
  if (!message) return 0;
  // Texts point into the datagram.
  std::visit(
      [&](const auto& parsed) {
        // Message types without a text member skip the check at compile time.
        if constexpr (requires { parsed.text; }) {
          const auto text = std::string_view(parsed.text);
          // An empty text may point anywhere. Any other may end exactly at the datagram's end: in
          // a datagram of 10 bytes, a text over bytes 4 to 9 ends at offset 10.
          fuzz::Require(text.empty() ||
                        (reinterpret_cast<const uint8_t*>(text.data()) >= bytes.data() &&
                         reinterpret_cast<const uint8_t*>(text.data() + text.size()) <=
                             bytes.data() + bytes.size()));
        }
      },
      *message);
  return 0;
}

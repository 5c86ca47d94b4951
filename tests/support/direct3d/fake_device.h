#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "prismark/capture/hooks.h"
#include "tests/support/gpu/packet_stream.h"
#include "varnok/guest/prismark_engine/profile.h"

namespace test {

// A device object of the game's layout with a command buffer, and calls to it that pass through the
// renderer's hooks. The test plays the library's part.
class FakeDevice {
 public:
  static constexpr uint32_t kDevice = 0x40000000;
  static constexpr uint32_t kSegment = 0xA0100000;

  FakeDevice();
  ~FakeDevice();

  const prismark::Profile& profile() const { return varnok::PrismarkProfile(); }
  uint8_t* base() const { return base_; }
  PPCContext& context() { return context_; }

  void Store(uint32_t address, std::initializer_list<uint32_t> words);
  void StoreField(uint32_t offset, uint32_t word) { Store(kDevice + offset, {word}); }

  uint32_t next_packet() const;
  void MoveTo(uint32_t next_packet);
  void Write(const PacketStream& packets);

  // `arguments` are those from r4 on; `body` may make further calls.
  void Call(prismark::Call call, std::initializer_list<uint32_t> arguments = {},
            const std::function<void()>& body = {});
  void Call(prismark::Call call, std::initializer_list<uint32_t> arguments,
            const PacketStream& packets) {
    Call(call, arguments, [&] { Write(packets); });
  }

 private:
  uint8_t* base_;
  PPCContext context_{};
};

}  // namespace test

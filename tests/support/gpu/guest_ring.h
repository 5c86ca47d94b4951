#pragma once

#include <cstdint>

#include "qor/memory/memory.h"
#include "qor/system/graphics_system.h"
#include "tests/support/gpu/packet_stream.h"

namespace test {

// The guest's accesses to the GPU's register window.
uint32_t ReadGpuRegister(uint32_t index);
void WriteGpuRegister(uint32_t index, uint32_t value);

// Feeds a graphics system as guest code does: through a ring in physical memory and the register
// window. It takes the memory from kReadPointerAddress up.
class GuestRing {
 public:
  static constexpr uint32_t kReadPointerAddress = 0x1EFFF000;
  static constexpr uint32_t kAddress = 0x1F000000;

  GuestRing(qor::system::IGraphicsSystem& graphics, qor::memory::Memory& memory,
            uint32_t size_bytes_log2 = 18);

  // Waits for room, and not for the packets to run.
  void Submit(const PacketStream& stream);
  // Waits until every packet has run.
  void Finish();
  void Run(const PacketStream& stream) {
    Submit(stream);
    Finish();
  }

  // As the processor has written it back.
  uint32_t read_position() const;
  uint32_t write_position() const { return write_position_; }

 private:
  qor::memory::Memory& memory_;
  uint32_t position_mask_;
  uint32_t write_position_ = 0;
};

}  // namespace test

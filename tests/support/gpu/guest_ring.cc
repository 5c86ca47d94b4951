/*
 * Writes packets as big-endian words into a ring in guest memory and hands them over by moving the
 * write pointer register. Positions count 32-bit words and wrap with a mask. Submit waits until
 * the read pointer leaves room, and Finish until it has caught up with the write pointer.
 */
#include "tests/support/gpu/guest_ring.h"

#include <atomic>

#include "qor/base/byte_order.h"
#include "qor/logging/log.h"
#include "qor/memory/mmio_handler.h"
#include "tests/support/wait.h"

namespace test {

using namespace qor::graphics;

uint32_t ReadGpuRegister(uint32_t index) {
  uint32_t value = 0;
  qor::runtime::MMIOHandler::global_handler()->CheckLoad(RegisterWindowAddress(index), &value);
  return value;
}

void WriteGpuRegister(uint32_t index, uint32_t value) {
  qor::runtime::MMIOHandler::global_handler()->CheckStore(RegisterWindowAddress(index), value);
}

// The mask needs a power of two: the default of 18 gives 262144 bytes, 65536 words and a mask of
// 0xFFFF.
GuestRing::GuestRing(qor::system::IGraphicsSystem& graphics, qor::memory::Memory& memory,
                     uint32_t size_bytes_log2)
    : memory_(memory), position_mask_((1u << size_bytes_log2) / 4 - 1) {
  *memory_.TranslatePhysical<uint32_t>(kReadPointerAddress) = 0;
  graphics.InitializeRingBuffer(kAddress, size_bytes_log2);
  graphics.EnableReadPointerWriteBack(kReadPointerAddress);
}

void GuestRing::Submit(const PacketStream& stream) {
  // One word stays free, since equal positions mean an empty ring. With both at 0 the room is the
  // whole mask; with read at 5 and write at 3 it is 1. A stream longer than the mask never fits
  // and ends in the fatal error.
  const auto room = [&] { return (read_position() - write_position_ - 1) & position_mask_; };
  if (!WaitUntil([&] { return room() >= stream.size(); })) qor::FatalError("the ring stays full");
  for (uint32_t word : stream.words()) {
    qor::StoreBE(memory_.TranslatePhysical(kAddress + 4 * write_position_), word);
    write_position_ = (write_position_ + 1) & position_mask_;
  }
  // Comes after the last word is stored, so that the processor is not sent to words that are not
  // there yet.
  WriteGpuRegister(regno::CP_RB_WPTR, write_position_);
}

void GuestRing::Finish() {
  if (!WaitUntil([&] { return read_position() == write_position_; })) {
    qor::FatalError("the command processor does not finish the ring");
  }
}

uint32_t GuestRing::read_position() const {
  // The pointer is stored big-endian, and loaded atomically because the processor may write it
  // while a test polls.
  return qor::ByteSwap(
      std::atomic_ref(*memory_.TranslatePhysical<uint32_t>(kReadPointerAddress)).load());
}

}  // namespace test

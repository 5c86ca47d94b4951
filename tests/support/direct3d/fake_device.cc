/*
 * Stands in for the guest's memory and its device object, so that hooked calls can run without a
 * game. Packets go to the place that the device's write pointer gives, and that pointer then moves
 * past them.
 */
#include "tests/support/direct3d/fake_device.h"

#include <sys/mman.h>

#include "prismark/capture/tracker/guest_address.h"
#include "qor/base/byte_order.h"

namespace test {
namespace {

// Spans all 32-bit guest addresses, so `base_` plus any of them stays inside the mapping.
constexpr size_t kGuestSpace = size_t{1} << 32;

// The callback given to `RunHooked` captures nothing and finds the body here. It reads the pointer
// for the last time as it starts the body, so a nested call may overwrite it.
const std::function<void()>* g_body = nullptr;

}  // namespace

FakeDevice::FakeDevice()
    : base_(static_cast<uint8_t*>(mmap(nullptr, kGuestSpace, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))) {
  // Reading past the end of physical memory must not go unnoticed.
  mprotect(base_ + 0xC0000000, 1 << 24, PROT_NONE);
  MoveTo(kSegment);
}

FakeDevice::~FakeDevice() {
  prismark::StartHooks(profile(), {});
  munmap(base_, kGuestSpace);
}

void FakeDevice::Store(uint32_t address, std::initializer_list<uint32_t> words) {
  for (const uint32_t word : words)
    qor::StoreBE<uint32_t>(base_ + std::exchange(address, address + 4), word);
}

uint32_t FakeDevice::next_packet() const { return prismark::NextPacket(profile(), kDevice, base_); }

void FakeDevice::MoveTo(uint32_t next_packet) {
  // The field holds the address of the word before the next packet: for kSegment, 0xA00FFFFC.
  StoreField(profile().device_layout.command_buffer_write, next_packet - 4);
}

void FakeDevice::Write(const PacketStream& packets) {
  packets.StoreTo(base_ + next_packet());
  // The size counts words: three of them move the pointer by 12 bytes.
  MoveTo(next_packet() + 4 * packets.size());
}

void FakeDevice::Call(prismark::Call call, std::initializer_list<uint32_t> arguments,
                      const std::function<void()>& body) {
  context_.r3.u64 = kDevice;
  // Arguments fill r4 to r10 in order, and registers without one become 0 instead of keeping an
  // earlier call's value.
  auto argument = arguments.begin();
  for (auto* r : {&context_.r4, &context_.r5, &context_.r6, &context_.r7, &context_.r8,
                  &context_.r9, &context_.r10}) {
    r->u64 = argument != arguments.end() ? *argument++ : 0;
  }
  g_body = &body;
  prismark::RunHooked(
      call,
      [](PPCContext& ctx, uint8_t*) {
        if (*g_body) (*g_body)();
        ctx.r3.u64 = ctx.r4.u64 = ctx.r5.u64 = ctx.r6.u64 = 0;
      },
      context_, base_);
}

}  // namespace test

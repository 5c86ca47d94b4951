/*
 * Carries packets to the GPU through sixteen segments used in turn. Packets grow up from a
 * segment's start and data grows down from its end. KickSegment puts a call of the segment, a
 * fence and an interrupt into the ring, tells the GPU the new write position, and has NewSegment
 * wait until the next segment is free. The number of the next fence also selects the current
 * segment, so the two advance together. StartRing must run before the rest.
 */
#include "sample/title/d3d/commands.h"

#include "sample/title/base/fixed_address.h"

namespace sample::d3d {
namespace {

constexpr uint32_t kRingSizeLog2 = 12;
constexpr uint32_t kRingWords = (1 << kRingSizeLog2) / 4;
constexpr uint32_t kSegmentCount = 16;
constexpr uint32_t kSegmentWords = 16 << 10;
// Every constant and register with their headers, and what one call adds to them.
constexpr uint32_t kMaxCallWords = 3 << 10;
// A new segment must hold the largest request, or the kick in Reserve would not make enough room.
static_assert(kMaxCallWords + kMaxInlineBytes / 4 <= kSegmentWords);

constexpr uint32_t kFlushEvent = 6;

// What the GPU writes back.
struct Progress {
  uint32_t read_position;
  uint32_t fence;
};

struct Ring {
  uint32_t* words;
  uint32_t write_position;
  Progress* progress;
  uint32_t* segments;
  // Starts at 1 because the GPU's fence starts at 0, which would otherwise count as passed.
  uint32_t next_fence = 1;
  uint32_t vertical_blanks;
  kernel::Handle interrupted;
};

Ring ring{};

// Fences 1 and 17 share segment 1. The count of segments divides 2^32, so the turn is kept when
// the fence number wraps.
uint32_t* CurrentSegment() {
  return ring.segments + ring.next_fence % kSegmentCount * kSegmentWords;
}

void OnInterrupt(uint32_t source, void*) {
  if (source == static_cast<uint32_t>(qor::graphics::InterruptSource::kVerticalBlank)) {
    ++ring.vertical_blanks;
  }
  kernel::NtSetEvent(ring.interrupted);
}

// Not everything that is waited for raises an interrupt.
void WaitForInterrupt() { kernel::NtWaitForSingleObject(ring.interrupted, 5); }

// One word of the ring stays unused, since equal read and write positions mean an empty ring.
void PushWord(uint32_t word) {
  const uint32_t next = (ring.write_position + 1) % kRingWords;
  while (next == ring.progress->read_position) WaitForInterrupt();
  ring.words[ring.write_position] = word;
  ring.write_position = next;
}

void PushCommand(pm4::Opcode opcode, auto... payload) {
  PushWord(pm4::MakeType3Header(opcode, sizeof...(payload)));
  (PushWord(payload), ...);
}

}  // namespace

void StartRing(Device* device) {
  ring.words = static_cast<uint32_t*>(AllocatePhysical(4 * kRingWords));
  ring.segments = static_cast<uint32_t*>(AllocatePhysical(4 * kSegmentCount * kSegmentWords));
  ring.progress = static_cast<Progress*>(AllocatePhysical(sizeof(Progress)));
  *ring.progress = {};
  // The event must exist before the callback is set, because OnInterrupt signals it.
  NtCreateEvent(&ring.interrupted, kernel::EventReset::kAutomatic, false);
  kernel::VdSetGraphicsInterruptCallback(OnInterrupt, nullptr);
  kernel::VdInitializeRingBuffer(PhysicalAddress(ring.words), kRingSizeLog2);
  kernel::VdEnableRingBufferRPtrWriteBack(PhysicalAddress(&ring.progress->read_position));
  // This only lies in the ring until the first KickSegment tells the GPU the write position.
  PushCommand(pm4::Opcode::ME_INIT, 0);
  NewSegment(device, 0);
}

ROUTINE_AT(0x821658B0, void, KickSegment)(Device* device) {
  const uint32_t* segment = CurrentSegment();
  // last_word starts one before the segment, so the length is 0 when nothing was written. The
  // fence is sent even then.
  if (const uint32_t length = device->last_word + 1 - segment) {
    PushCommand(pm4::Opcode::INDIRECT_BUFFER, PhysicalAddress(segment), length);
  }
  PushCommand(pm4::Opcode::EVENT_WRITE_SHD, kFlushEvent, PhysicalAddress(&ring.progress->fence),
              ring.next_fence++);
  PushCommand(pm4::Opcode::INTERRUPT, 0);
  // The packets must have reached memory before the GPU sees the new write position.
  guest::Synchronize();
  guest::WriteDevice(qor::graphics::RegisterWindowAddress(regno::CP_RB_WPTR), ring.write_position);
  NewSegment(device, kMaxCallWords);
}

// The segment was last used sixteen fences ago, so fence 17 has to wait for fence 1.
ROUTINE_AT(0x82164CF8, void, NewSegment)(Device* device, uint32_t) {
  while (!HasPassed(ring.next_fence - kSegmentCount)) WaitForInterrupt();
  device->last_word = CurrentSegment() - 1;
  device->data_begin = CurrentSegment() + kSegmentWords;
}

uint32_t NextFence() { return ring.next_fence; }

// The signed difference survives wrapping: with 2 written back, fence 0xFFFFFFFF gives 3 and has
// passed.
bool HasPassed(uint32_t fence) { return static_cast<int32_t>(ring.progress->fence - fence) >= 0; }

void WaitForFence(Device* device, uint32_t fence) {
  // This fence is not in the ring yet, and without the kick the wait would not end.
  if (fence == ring.next_fence) KickSegment(device);
  while (!HasPassed(fence)) WaitForInterrupt();
}

void BlockUntilIdle(Device* device) { WaitForFence(device, ring.next_fence); }

uint32_t WaitForVerticalBlank(uint32_t count) {
  while (static_cast<int32_t>(ring.vertical_blanks - count) < 0) WaitForInterrupt();
  return ring.vertical_blanks;
}

void Reserve(Device* device, uint32_t data_bytes) {
  const uint32_t room = device->data_begin - device->last_word;
  // While recording or tiling, the segment is kept however little room is left.
  const bool can_kick = !(device->flags & kRecording) && !device->is_tiling();
  if (room < kMaxCallWords + data_bytes / 4 && can_kick) KickSegment(device);
}

// Rounds up to whole words, so 5 bytes take 2. It checks no limit; Reserve has to come first with
// the same size.
void* AllocateData(Device* device, uint32_t bytes) { return device->data_begin -= (bytes + 3) / 4; }

}  // namespace sample::d3d

/*
 * Keeps a big-endian picture of the registers in `last_seen_` and records a change where the
 * device's copies or the packets differ from it. The first Follow call compares all the device's
 * blocks. After that FollowPackets goes by the packets alone, while FollowDraw combines dirty
 * constants, packet writes and the device's copies, in an order that decides which source wins.
 * Both CompareBlock and RecordValue update the picture as they record, so a value that comes from
 * two sources is recorded once.
 */
#include "prismark/capture/tracker/register_follower.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"

namespace prismark {
namespace {

using namespace qor::graphics;

// The first half of the float constants belongs to the vertex stage, the second to the pixel
// stage.
constexpr uint32_t kStageRegisters = regno::kFloatConstants.count / 2;
constexpr uint32_t kSlotRegisters = xenos::kTextureFetchConstantWords;
// What one dirty bit stands for, and what is compared at a time.
constexpr uint32_t kChunkRegisters = 16;

RegisterBlock Block(uint32_t device_offset, uint32_t first, uint32_t count) {
  return {device_offset, static_cast<uint16_t>(first), static_cast<uint16_t>(count)};
}

// `skipped` counts registers, while the device offset is in bytes, hence the 4.
RegisterBlock Slice(const RegisterBlock& block, uint32_t skipped, uint32_t count) {
  return Block(block.device_offset + 4 * skipped, block.first_register + skipped, count);
}

// The library works these out at each draw and leaves its copies of them stale.
bool ComesOnlyInPackets(uint32_t index) {
  return index == regno::SQ_PROGRAM_CNTL || index == regno::SQ_CONTEXT_MISC ||
         index == regno::SQ_INTERPOLATOR_CNTL || index == regno::VGT_INDX_OFFSET;
}

// Splits each block around the registers that come only in packets. In a block of 8 with such a
// register at 3, the parts are 0 to 2 and 4 to 7. The loop goes one step past the end to close the
// last part, and `i > begin` avoids empty ones.
std::vector<RegisterBlock> DrawBlocks(const Profile& profile) {
  std::vector<RegisterBlock> parts;
  for (const RegisterBlock& block : profile.register_blocks) {
    for (uint32_t begin = 0, i = 0; i <= block.count; ++i) {
      if (i < block.count && !ComesOnlyInPackets(block.first_register + i)) continue;
      if (i > begin) parts.push_back(Slice(block, begin, i - begin));
      begin = i + 1;
    }
  }
  return parts;
}

void SetBit(std::span<uint64_t> mask, uint32_t bit, bool on) {
  uint64_t& word = mask[bit / 64];
  word = (word & ~(uint64_t{1} << bit % 64)) | uint64_t{on} << bit % 64;
}

}  // namespace

// `last_seen_` starts as zeros, so the first comparison leaves out chunks that are all zero. The
// profile is kept by reference and must outlive the follower.
RegisterFollower::RegisterFollower(const Profile& profile)
    : profile_(profile),
      fetch_block_(Block(profile.device_layout.fetch_constants, regno::kFetchConstants.first,
                         kFetchRegisters)),
      vertex_block_(Block(profile.device_layout.vs_float_constants, regno::kFloatConstants.first,
                          kStageRegisters)),
      pixel_block_(Block(profile.device_layout.ps_float_constants,
                         regno::kFloatConstants.first + kStageRegisters, kStageRegisters)),
      bool_loop_block_(Block(profile.device_layout.bool_loop_constants,
                             regno::kBoolLoopConstants.first, regno::kBoolLoopConstants.count)),
      draw_blocks_(DrawBlocks(profile)),
      last_seen_(regno::kRegisterCount) {}

DirtyMasks RegisterFollower::ReadDirtyMasks(const uint8_t* device) const {
  const DeviceLayout& layout = profile_.device_layout;
  return {qor::LoadBE<uint64_t>(device + layout.vs_constants_dirty),
          qor::LoadBE<uint64_t>(device + layout.ps_constants_dirty),
          qor::LoadBE<uint64_t>(device + layout.fetch_constants_dirty)};
}

void RegisterFollower::FollowPackets(const uint8_t* device, const PacketScan& scan) {
  SyncOnce(device);
  RecordWrites(device, scan, /*draws=*/false);
}

// Later steps override earlier ones. Packet writes are recorded before the device's blocks are
// compared, so in those blocks the device's copy wins; for fetch constants RecordFetchConstants
// puts the packets' values back on top.
void RegisterFollower::FollowDraw(const uint8_t* device, const DirtyMasks& dirty,
                                  const PacketScan& scan) {
  SyncOnce(device);
  CompareDirtyFloats(device, dirty.vertex, vertex_block_);
  CompareDirtyFloats(device, dirty.pixel, pixel_block_);
  uint32_t dirty_slots = 0;
  for (const uint32_t bit : qor::SetBits(dirty.fetch)) {
    // Slots count down from the bit of slot 0: if that were 63, bit 61 would be slot 2. A bit
    // above it wraps to a huge slot number, which the next check drops.
    const uint32_t slot = profile_.device_layout.fetch_dirty_slot0_bit - bit;
    if (slot >= kFetchRegisters / kSlotRegisters) continue;
    dirty_slots |= 1u << slot;
    for (uint32_t i = 0; i < kSlotRegisters; ++i) {
      // The device sends a dirty slot afresh, which ends what earlier packets put there. This must
      // precede RecordWrites, which may mark the slot again for this draw.
      SetBit(fetch_written_, slot * kSlotRegisters + i, false);
    }
  }
  RecordWrites(device, scan, /*draws=*/true);
  for (const RegisterBlock& block : draw_blocks_) CompareBlock(device, block);
  RecordFetchConstants(device, dirty_slots);
  CompareBlock(device, bool_loop_block_);
}

// Uses the profile's blocks unsplit, packet-only registers included, as there is nothing else to
// start them from. The packets recorded afterwards correct them.
void RegisterFollower::SyncOnce(const uint8_t* device) {
  if (synced_) return;
  synced_ = true;
  for (const RegisterBlock& block : profile_.register_blocks) CompareBlock(device, block);
  for (const RegisterBlock& block : {fetch_block_, vertex_block_, pixel_block_, bool_loop_block_}) {
    CompareBlock(device, block);
  }
}

// Records each run of chunks in which the device differs from what was last recorded.
void RegisterFollower::CompareBlock(const uint8_t* device, const RegisterBlock& block) {
  const uint8_t* const copies = device + block.device_offset;
  uint32_t* const seen = &last_seen_[block.first_register];
  const auto differs = [&](uint32_t at) {
    // Both sides are big-endian, so raw bytes can be compared. The last chunk may be short.
    return std::memcmp(copies + 4 * at, seen + at,
                       4 * std::min(kChunkRegisters, block.count - at)) != 0;
  };
  // The inner loop stops at an equal chunk or past the end, so the outer step skips nothing
  // unseen. In a block of 40 whose last two chunks differ, the run begins at 16, `at` stops at 48,
  // and the count is 40 - 16 = 24.
  for (uint32_t at = 0; at < block.count; at += kChunkRegisters) {
    const uint32_t begin = at;
    while (at < block.count && differs(at)) at += kChunkRegisters;
    if (at == begin) continue;
    const uint32_t count = std::min<uint32_t>(at, block.count) - begin;
    std::memcpy(seen + begin, copies + 4 * begin, 4 * count);
    record_.Shadow(block.first_register + begin, {seen + begin, count});
  }
}

// The top bit stands for the first chunk. A mask that starts 0110 and is otherwise zero gives
// `first` 1 and `count` 2, so registers 16 to 47 of the block are compared in one go.
void RegisterFollower::CompareDirtyFloats(const uint8_t* device, uint64_t dirty,
                                          const RegisterBlock& block) {
  while (dirty != 0) {
    const uint32_t first = std::countl_zero(dirty);
    const uint32_t count = std::countl_one(dirty << first);
    CompareBlock(device, Slice(block, first * kChunkRegisters, count * kChunkRegisters));
    dirty = qor::Bits(dirty, 0, 64 - first - count);
  }
}

void RegisterFollower::RecordWrites(const uint8_t* device, const PacketScan& scan, bool draws) {
  for (const auto [index, value] : scan.writes) {
    // At a draw the float constants were already taken from the device's copies.
    if (draws && regno::kFloatConstants.Contains(index)) continue;
    if (regno::kFetchConstants.Contains(index)) {
      const uint32_t i = index - regno::kFetchConstants.first;
      const uint32_t copy = qor::LoadBE<uint32_t>(device + fetch_block_.device_offset + 4 * i);
      // At a draw, a value equal to the device's copy needs no override, and clears an earlier
      // one. Outside draws the write is marked regardless, so that it outlasts a later comparison
      // with the copy.
      SetBit(fetch_written_, i, !draws || value != copy);
      fetch_values_[i] = value;
    }
    RecordValue(index, value);
  }
  for (const auto [index, value] : scan.loaded_constants) RecordValue(index, value);
}

// Brings in the dirty slots from the device first, then lays the packets' values over them; the
// other way round, the device's copy would hide them. Bit 2 of mask word 1 is fetch register 64 +
// 2 = 66.
void RegisterFollower::RecordFetchConstants(const uint8_t* device, uint32_t dirty_slots) {
  for (const uint32_t slot : qor::SetBits(dirty_slots)) {
    CompareBlock(device, Slice(fetch_block_, slot * kSlotRegisters, kSlotRegisters));
  }
  for (uint32_t word = 0; word < fetch_written_.size(); ++word) {
    for (const uint32_t bit : qor::SetBits(fetch_written_[word])) {
      RecordValue(regno::kFetchConstants.first + 64 * word + bit, fetch_values_[64 * word + bit]);
    }
  }
}

void RegisterFollower::RecordValue(uint32_t index, uint32_t value) {
  // Packets may name registers that don't exist, and this check keeps them out of both
  // `last_seen_` and the record.
  if (index >= regno::kRegisterCount || last_seen_[index] == qor::ByteSwap(value)) return;
  last_seen_[index] = qor::ByteSwap(value);
  record_.Value(index, value);
}

}  // namespace prismark

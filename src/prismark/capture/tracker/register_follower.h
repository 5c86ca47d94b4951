#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "prismark/capture/tracker/packet_scan.h"
#include "prismark/capture/tracker/register_record.h"
#include "prismark/profile/profile.h"

namespace prismark {

// The device's masks of the constants that it has yet to send, as it keeps them.
struct DirtyMasks {
  uint64_t vertex = 0;
  uint64_t pixel = 0;
  uint64_t fetch = 0;
};

// Works out the GPU's registers from the device's copies and the packets, and records each change.
// `device` is always the host address of the device object.
class RegisterFollower {
 public:
  explicit RegisterFollower(const Profile& profile);

  DirtyMasks ReadDirtyMasks(const uint8_t* device) const;
  // After a call that draws nothing: the packets say it all.
  void FollowPackets(const uint8_t* device, const PacketScan& scan);
  // After a draw, with the masks from before it. Its float constants come from the device.
  void FollowDraw(const uint8_t* device, const DirtyMasks& dirty, const PacketScan& scan);

  // The whole device has been compared once.
  bool synced() const { return synced_; }
  RegisterRecord& record() { return record_; }

 private:
  static constexpr uint32_t kFetchRegisters = qor::graphics::regno::kFetchConstants.count;

  void SyncOnce(const uint8_t* device);
  void CompareBlock(const uint8_t* device, const RegisterBlock& block);
  void CompareDirtyFloats(const uint8_t* device, uint64_t dirty, const RegisterBlock& block);
  void RecordWrites(const uint8_t* device, const PacketScan& scan, bool draws);
  void RecordFetchConstants(const uint8_t* device, uint32_t dirty_slots);
  void RecordValue(uint32_t index, uint32_t value);

  const Profile& profile_;
  const RegisterBlock fetch_block_, vertex_block_, pixel_block_, bool_loop_block_;
  // The profile's blocks without the registers that only packets set.
  std::vector<RegisterBlock> draw_blocks_;
  bool synced_ = false;
  // What was last recorded of each register, big-endian.
  std::vector<uint32_t> last_seen_;
  // The fetch registers in which packets have put something other than the device's copy.
  std::array<uint64_t, kFetchRegisters / 64> fetch_written_{};
  std::array<uint32_t, kFetchRegisters> fetch_values_{};
  RegisterRecord record_;
};

}  // namespace prismark

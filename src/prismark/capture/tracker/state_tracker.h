#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "prismark/capture/tracker/packet_scan.h"
#include "prismark/capture/tracker/program_store.h"
#include "prismark/capture/tracker/recorded_draws.h"
#include "prismark/capture/tracker/register_follower.h"
#include "prismark/profile/call.h"

namespace prismark {

// A finished Direct3D call, or one draw of a recorded command buffer that a call has run. Valid
// until the tracker's next call.
struct TrackedCall {
  Call call = Call::kDrawVertices;
  bool draws = false;
  uint32_t device = 0;
  // Of the packets that it wrote; physical.
  AddressRange packets{};
  const PacketScan* scan = nullptr;
  // For a replayed draw: what was bound when the game recorded it.
  std::optional<BoundSurfaces> recorded_surfaces;
};

struct ReplayStats {
  uint64_t calls = 0;
  // Those whose packets could not be read.
  uint64_t unread = 0;
  uint64_t draws = 0;
  // Those without recorded surfaces.
  uint64_t unmatched = 0;
};

// Follows the GPU state that the game's Direct3D calls leave behind, without running their packets.
// The game's rendering thread only, unless a member says otherwise. `base` is the guest memory
// base.
class StateTracker {
 public:
  using Program = GuestProgram;

  struct Options {
    // Keeps `values` current, and reports even the calls that did nothing.
    bool feed_observer = false;
    // Keeps the register changes for TakeRecord.
    bool feed_renderer = true;
    // Called for each draw of a command buffer that RunCommandBuffer runs, with the state as it is
    // at that draw.
    std::function<void(const TrackedCall& draw, const uint8_t* base)> on_replayed_draw;
  };

  StateTracker(const Profile& profile, Options options);

  // Around every tracked call, nested ones too. Leave gives null when there is nothing to report.
  void Enter(Call call, uint32_t device, const uint8_t* base);
  const TrackedCall* Leave(const uint8_t* base);
  // The game ends inline vertices without a call, so the next one asks whether it has. The draw is
  // reported as EndVertices.
  const TrackedCall* TakeCommittedInlineDraw(const uint8_t* base);

  // Exchanges the register changes since the last call for the storage of `out`.
  void TakeRecord(std::vector<uint32_t>& out);
  // Only with `feed_observer`.
  const qor::graphics::RegisterFile& values() const { return *values_; }
  const Program* vertex_program() const { return current_programs_[0]; }
  const Program* pixel_program() const { return current_programs_[1]; }

  // Any thread.
  RecordedDraws& recorded_draws() { return recorded_draws_; }
  ReplayStats replay_stats() const;

 private:
  // The outermost open call. Positions are the guest addresses at which a packet would begin.
  struct Pending {
    Call call;
    uint32_t device;
    uint32_t start;
    uint32_t scanned;
    DirtyMasks dirty;
  };

  struct InlineDraw {
    uint32_t device;
    DirtyMasks dirty;
    // Where the write position will be once the game has committed the draw.
    std::optional<uint32_t> end;
  };

  void EnterOutermost(Call call, uint32_t device, const uint8_t* base);
  const TrackedCall* LeaveOutermost(const uint8_t* base);
  std::optional<uint32_t> ReservedDrawEnd(uint32_t end, const uint8_t* base) const;
  void ScanUpTo(uint32_t end, bool draws, bool copy_microcode, const uint8_t* base);
  void ReplayDraw(AddressRange packet, const uint8_t* base);
  void Gather(bool draws, const uint8_t* base);
  void LoadPrograms(const uint8_t* base);

  const Profile& profile_;
  const Options options_;

  int depth_ = 0;
  // Empty while no call is open, or the outermost is not tracked.
  std::optional<Pending> pending_;
  // The depth of the open call that moves the write position to another segment; 0: none.
  int segment_depth_ = 0;
  uint32_t last_device_ = 0;
  std::optional<InlineDraw> inline_draw_;
  bool reported_late_commit_ = false;
  bool reported_dropped_draw_ = false;

  PacketScan scan_;
  TrackedCall finished_;
  RegisterFollower registers_;
  const std::unique_ptr<qor::graphics::RegisterFile> values_;
  // Words of the record that `values_` has had.
  size_t applied_ = 0;
  ProgramStore programs_;
  std::array<const Program*, 2> current_programs_{};

  RecordedDraws recorded_draws_;
  std::atomic<uint64_t> replay_calls_ = 0, replay_unread_ = 0;
  std::atomic<uint64_t> replay_draws_ = 0, replay_unmatched_ = 0;
};

}  // namespace prismark

#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "prismark/capture/tracker/state_tracker.h"
#include "prismark/diagnostics/verify/findings.h"
#include "qor/system/graphics_system.h"

namespace prismark::observer {

// The latest stretches of memory that are known to hold recorded command buffers.
class RecordedStretches {
 public:
  void Add(AddressRange stretch);
  // The one that starts nearest below or at the address; zeros when there is none.
  AddressRange Below(uint32_t address) const;
  size_t size() const { return ends_.size(); }

 private:
  std::map<uint32_t, uint32_t> ends_;
  std::deque<uint32_t> order_;
};

// Pairs the draw packets that the command processor meets with the calls that wrote them. The
// caller serialises all use.
class Verification {
 public:
  Verification(const Profile& profile, RecordedStretches& recorded, uint32_t first_frame,
               uint32_t last_frame);

  void Capture(const TrackedCall& call, const StateTracker& tracker, uint32_t frame);
  void OnGpuDraw(const qor::system::GpuDrawInfo& draw);

  const Findings& findings() const { return findings_; }

 private:
  Snapshot BuildSnapshot(const TrackedCall& call, const StateTracker& tracker, uint32_t frame);
  void AddSegment(AddressRange packets);
  void OnRingPacket(const qor::system::GpuDrawInfo& draw);
  void OnOtherFramesPacket(uint32_t address);
  bool MatchReplayed(const qor::system::GpuDrawInfo& draw);
  bool Match(const qor::system::GpuDrawInfo& draw, Snapshots& snapshots, Executions& executions);

  const Profile& profile_;
  RecordedStretches& recorded_;
  Findings findings_;
  uint32_t sequence_ = 0;
  // What the captured calls wrote, with small gaps closed, and the part of memory around that in
  // which the rest of the ring is taken to lie.
  std::vector<AddressRange> segments_;
  AddressRange region_{UINT32_MAX, 0};
  uint32_t last_window_draw_ = 0;
};

}  // namespace prismark::observer

/*
 * Pairs each draw packet that the GPU runs with the call that wrote it, by the packet's address.
 * Capture stores a snapshot of the tracked state for each drawing call and notes the memory
 * written; OnGpuDraw later sorts each packet by where it lies and has the state compared. A phase
 * runs from before through inside to after: the first packet in captured memory opens the window,
 * and the first one from another frame's part of the ring closes it. Calls must therefore be
 * captured before the GPU reaches their packets.
 */
#include "prismark/diagnostics/verify/verification.h"

#include <algorithm>

#include "prismark/diagnostics/verify/compare.h"
#include "qor/logging/log.h"

namespace prismark::observer {
namespace {

namespace regno = qor::graphics::regno;
using qor::system::GpuDrawInfo;

// A call whose packets seem longer than this, or a gap as long, has changed the segment.
constexpr uint32_t kMostCallBytes = 0x10000;

// The end is exclusive, so the zeros that Below returns for "none" contain no address.
bool Contains(AddressRange range, uint32_t address) {
  return range.start <= address && address < range.end;
}

uint32_t SaturatingSubtract(uint32_t a, uint32_t b) { return a - std::min(a, b); }

// The first snapshot to end after the address, if its call wrote there.
Snapshot* FindWriter(Snapshots& snapshots, uint32_t address) {
  // Snapshots are keyed by the end of their packets. If the start lies above the end, the call
  // moved to another segment and its start says nothing, so an address close below the end counts:
  // for 0x9F000..0x20400, address 0x20100 matches.
  const auto found = snapshots.upper_bound(address);
  if (found == snapshots.end()) return nullptr;
  const auto [start, end] = found->second.packets;
  const bool wrote = start <= end ? address >= start : address + kMostCallBytes >= end;
  return wrote ? &found->second : nullptr;
}

// Copies the values out, as the report is written long after the draw.
Unmatched Describe(const GpuDrawInfo& draw, uint32_t window_draw) {
  return {.address = draw.packet_address,
          .draw_initiator = draw.registers[regno::VGT_DRAW_INITIATOR],
          .surface_info = draw.registers[regno::RB_SURFACE_INFO],
          .color_info = draw.registers[regno::RB_COLOR_INFO],
          .depth_info = draw.registers[regno::RB_DEPTH_INFO],
          .mode_control = draw.registers[regno::RB_MODECONTROL],
          .vertex_hash = draw.vertex_shader_hash,
          .pixel_hash = draw.pixel_shader_hash,
          .window_draw = window_draw};
}

}  // namespace

void RecordedStretches::Add(AddressRange stretch) {
  constexpr size_t kCapacity = 65536;
  // A known start gets the new end but keeps its place in the queue, so each start is queued once
  // and both containers stay equal in size.
  if (ends_.insert_or_assign(stretch.start, stretch.end).second) order_.push_back(stretch.start);
  // One call adds at most one start, so dropping the oldest one restores the limit.
  if (order_.size() <= kCapacity) return;
  ends_.erase(order_.front());
  order_.pop_front();
}

// Looks only at starts: the stretch may end before the address, which callers check with Contains.
AddressRange RecordedStretches::Below(uint32_t address) const {
  const auto after = ends_.upper_bound(address);
  if (after == ends_.begin()) return {};
  return {std::prev(after)->first, std::prev(after)->second};
}

Verification::Verification(const Profile& profile, RecordedStretches& recorded,
                           uint32_t first_frame, uint32_t last_frame)
    : profile_(profile),
      recorded_(recorded),
      findings_{.first_frame = first_frame, .last_frame = last_frame} {}

void Verification::Capture(const TrackedCall& call, const StateTracker& tracker, uint32_t frame) {
  const PacketScan& scan = *call.scan;
  ++findings_.scanned_calls;
  findings_.truncated_scans += !scan.complete;
  findings_.indirect_buffers += scan.indirect_buffers.size();
  // Four loaded words make one vec4, so 32 words count as 8.
  findings_.literal_loads += scan.loaded_constants.size() / 4;
  for (const AddressRange& buffer : scan.indirect_buffers) recorded_.Add(buffer);

  // The packets of a replayed buffer lie outside what this call wrote into the ring. They get
  // their own map and no segment, or they would be taken for ring packets and open the window.
  if (call.draws && internal::Info(call.call).Has(internal::CallInfo::kRunsCommandBuffer)) {
    findings_.replayed[call.packets.end] = BuildSnapshot(call, tracker, frame);
    return;
  }
  findings_.ranges[call.packets.start] = {call.packets.end, call.call};
  AddSegment(call.packets);
  if (call.draws) findings_.snapshots[call.packets.end] = BuildSnapshot(call, tracker, frame);
}

Snapshot Verification::BuildSnapshot(const TrackedCall& call, const StateTracker& tracker,
                                     uint32_t frame) {
  // The tracker moves on with the next call, so the values are copied. The blocks are laid end to
  // end in the profile's order, which a reader of `block_registers` must follow.
  Snapshot snapshot{.sequence = sequence_++,
                    .call = call.call,
                    .frame = frame,
                    .packets = call.packets,
                    .truncated = !call.scan->complete,
                    .programs = {tracker.vertex_program(), tracker.pixel_program()}};
  const qor::graphics::RegisterFile& values = tracker.values();
  for (const RegisterBlock& block : profile_.register_blocks) {
    std::copy_n(&values[block.first_register], block.count,
                std::back_inserter(snapshot.block_registers));
  }
  std::copy_n(&values[kConstants.first], kConstants.count, snapshot.constants.begin());
  return snapshot;
}

void Verification::AddSegment(AddressRange packets) {
  constexpr uint32_t kAssumedCallBytes = 0x4000;
  constexpr uint32_t kRegionMargin = 0x800000;
  // The subtraction is unsigned, so a start above the end gives a huge length and is caught too:
  // 0x9F000..0x20400 becomes 0x1C400..0x20400.
  if (packets.end - packets.start > kMostCallBytes) {
    packets.start = SaturatingSubtract(packets.end, kAssumedCallBytes);
  }
  // A gap of 0x200 extends the last segment. A start below that segment's end wraps to a huge gap
  // and opens a new one.
  if (!segments_.empty() && packets.start - segments_.back().end < kMostCallBytes) {
    segments_.back().end = packets.end;
  } else {
    segments_.push_back(packets);
  }
  // The region starts out inverted, so it contains nothing until the first segment sets both
  // bounds.
  region_.start = std::min(region_.start, SaturatingSubtract(packets.start, kRegionMargin));
  region_.end = std::max(region_.end, packets.end + kRegionMargin);
}

// The order of the tests decides: captured segments go before recorded buffers, and only what is
// neither, yet inside the region, is taken for another frame's packet. Outside the region, packets
// count only while the window is open.
void Verification::OnGpuDraw(const GpuDrawInfo& draw) {
  const uint32_t address = draw.packet_address;
  const bool inside = findings_.phase == Phase::kInside;
  if (!Contains(region_, address)) {
    if (!inside) return;
    if (MatchReplayed(draw)) {
      ++findings_.gpu_recorded;
    } else {
      findings_.external.push_back(Describe(draw, last_window_draw_));
    }
  } else if (std::ranges::any_of(segments_, [&](auto each) { return Contains(each, address); })) {
    OnRingPacket(draw);
  } else if (!Contains(recorded_.Below(address), address)) {
    OnOtherFramesPacket(address);
  } else if (inside) {
    ++findings_.gpu_recorded;
    if (!MatchReplayed(draw)) ++findings_.replayed_unmatched;
  }
}

void Verification::OnRingPacket(const GpuDrawInfo& draw) {
  // Once the window has closed, a packet at a captured address may belong to a later frame that
  // reuses the ring, so it is counted but not compared.
  if (findings_.phase == Phase::kAfter) {
    ++findings_.gpu_after;
    return;
  }
  findings_.phase = Phase::kInside;
  ++findings_.gpu_draws;
  last_window_draw_ = draw.packet_address;
  if (!Match(draw, findings_.snapshots, findings_.executions)) {
    findings_.unmatched.push_back(Describe(draw, /*window_draw=*/0));
  }
}

void Verification::OnOtherFramesPacket(uint32_t address) {
  ++(findings_.phase == Phase::kBefore ? findings_.gpu_before : findings_.gpu_after);
  // Only the first such packet after the window's draws closes it; the others are just counted.
  if (findings_.phase != Phase::kInside) return;
  findings_.phase = Phase::kAfter;
  AddressRange segment{};
  for (const AddressRange& each : segments_) {
    // Ends with the segment that starts nearest below the address, for the log line only; zeros if
    // there is none.
    if (segment.start <= each.start && each.start <= address) segment = each;
  }
  const AddressRange recorded = recorded_.Below(address);
  QOR_LOG_INFO(
      "[prismark] verify: the window ended at the draw packet {:#x} (segments {}, the one "
      "below {:#x}..{:#x}; recorded ranges {}, the one below {:#x}..{:#x}; region {:#x}..{:#x})",
      address, segments_.size(), segment.start, segment.end, recorded_.size(), recorded.start,
      recorded.end, region_.start, region_.end);
}

bool Verification::MatchReplayed(const GpuDrawInfo& draw) {
  return Match(draw, findings_.replayed, findings_.replayed_executions);
}

bool Verification::Match(const GpuDrawInfo& draw, Snapshots& snapshots, Executions& executions) {
  Snapshot* const snapshot = FindWriter(snapshots, draw.packet_address);
  if (!snapshot) return false;
  // Counts executions, not calls: a packet that runs once for each of three tiles adds three.
  ++executions.matched;
  executions.clean += Compare(profile_, *snapshot, draw, findings_.mismatches);
  return true;
}

}  // namespace prismark::observer

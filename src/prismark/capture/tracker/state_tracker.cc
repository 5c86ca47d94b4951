/*
 * Follows the game's device calls through Enter and Leave, which must come in pairs. Entering an
 * outermost call notes the write position and dirty masks; leaving it scans the packets written
 * since, brings registers and programs up to date, and returns the result. Nested calls matter
 * only if they change the segment, as the packets must then be read before the old position is
 * lost. An inline draw spans two calls and is handed out by TakeCommittedInlineDraw. Results point
 * into `scan_`, which the next tracked call clears.
 */
#include "prismark/capture/tracker/state_tracker.h"

#include <utility>

#include "prismark/capture/tracker/guest_address.h"
#include "qor/base/byte_order.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using internal::CallInfo;
using internal::Info;

// A write position further on than this, or behind, lies in another segment.
constexpr uint32_t kMostCallBytes = 0x3FFFFF;
constexpr uint32_t kMostInlineDrawBytes = 0xFFFF;

bool ChangesSegment(Call call) { return call == Call::kKickSegment || call == Call::kNewSegment; }

}  // namespace

StateTracker::StateTracker(const Profile& profile, Options options)
    : profile_(profile),
      options_(std::move(options)),
      registers_(profile),
      values_(std::make_unique<qor::graphics::RegisterFile>()) {}

void StateTracker::Enter(Call call, uint32_t device, const uint8_t* base) {
  if (++depth_ == 1) return EnterOutermost(call, device, base);
  // A nonzero `segment_depth_` means that a segment change is already under way, so one nested
  // inside it is passed over.
  if (!pending_ || segment_depth_ != 0 || !ChangesSegment(call)) return;
  // What the outer call has written so far would be out of reach afterwards.
  segment_depth_ = depth_;
  ScanUpTo(NextPacket(profile_, pending_->device, base), Info(pending_->call).Has(CallInfo::kDraws),
           /*copy_microcode=*/true, base);
}

const TrackedCall* StateTracker::Leave(const uint8_t* base) {
  const int depth = depth_--;
  if (!pending_) return nullptr;
  if (depth == segment_depth_) {
    segment_depth_ = 0;
    // Scanning resumes at the write position in the new segment, beyond anything the change itself
    // wrote.
    pending_->scanned = NextPacket(profile_, pending_->device, base);
  }
  if (depth > 1) return nullptr;
  const TrackedCall* const finished = LeaveOutermost(base);
  pending_.reset();
  return finished;
}

void StateTracker::EnterOutermost(Call call, uint32_t device, const uint8_t* base) {
  const CallInfo& info = Info(call);
  // Calls that don't name a device, such as queries, are put down to the last one seen.
  if (info.on_device) last_device_ = device;
  const bool is_tracked = info.on_device ? !ChangesSegment(call) : info.Has(CallInfo::kQuery);
  if (!is_tracked || last_device_ == 0) return;

  DirtyMasks dirty;
  // FollowDraw needs the masks as they were before the draw, so they are read on the way in.
  if (info.Has(CallInfo::kDraws | CallInfo::kBeginsInline)) {
    dirty = registers_.ReadDirtyMasks(base + last_device_);
  }
  if (info.Has(CallInfo::kBeginsInline)) inline_draw_ = {last_device_, dirty};
  if (info.Has(CallInfo::kEndsInline) && inline_draw_) {
    // The draw goes by the masks from when it was begun, and is no longer open once they are
    // taken.
    dirty = std::exchange(inline_draw_, std::nullopt)->dirty;
  }
  if (info.Has(CallInfo::kRunsCommandBuffer)) ++replay_calls_;
  const uint32_t start = NextPacket(profile_, last_device_, base);
  // `start` stays put to report the call's whole range, while `scanned` moves along as packets are
  // read.
  pending_ = {call, last_device_, start, start, dirty};
  scan_.Clear();
}

const TrackedCall* StateTracker::LeaveOutermost(const uint8_t* base) {
  const CallInfo& info = Info(pending_->call);
  uint32_t end = NextPacket(profile_, pending_->device, base);
  const std::optional<uint32_t> reserved_end =
      info.Has(CallInfo::kBeginsInline) ? ReservedDrawEnd(end, base) : std::nullopt;
  if (reserved_end) inline_draw_->end = end = *reserved_end;
  const bool draws = reserved_end || info.Has(CallInfo::kDraws);

  // Both are compared because a segment change moves `scanned` and leaves `start`. Even a call
  // without packets goes on if the device has yet to be compared once or an observer wants values.
  const bool wrote_nothing = end == pending_->start && end == pending_->scanned;
  if (wrote_nothing && !draws && registers_.synced() && !options_.feed_observer) return nullptr;

  ScanUpTo(end, draws, /*copy_microcode=*/false, base);
  Gather(draws, base);
  finished_.call = pending_->call;
  finished_.draws = draws;
  finished_.device = pending_->device;
  finished_.packets = ToPhysical(AddressRange{pending_->start, end});
  finished_.scan = &scan_;
  // A draw that is reserved but not committed is held back in `finished_` for
  // TakeCommittedInlineDraw.
  return reserved_end ? nullptr : &finished_;
}

// Must come before the next tracked call is entered, since that clears the scan that the held draw
// points to.
const TrackedCall* StateTracker::TakeCommittedInlineDraw(const uint8_t* base) {
  if (!inline_draw_ || !inline_draw_->end) return nullptr;
  // Unsigned, so a write position still short of the draw's end wraps to a huge distance: 0x2000 -
  // 0x2040 is 0xFFFFFFC0, which counts as not committed.
  const uint32_t distance = NextPacket(profile_, inline_draw_->device, base) - *inline_draw_->end;
  inline_draw_.reset();
  if (distance > kMostInlineDrawBytes) {
    if (!std::exchange(reported_dropped_draw_, true)) {
      QOR_LOG_WARN(
          "[prismark] an inline draw was not committed before the next device call: "
          "dropped (D77)");
    }
    return nullptr;
  }
  if (distance != 0 && !std::exchange(reported_late_commit_, true)) {
    QOR_LOG_INFO(
        "[prismark] an inline draw was followed by {} bytes of the game's own packets "
        "before the next device call: drawn (D88)",
        distance);
  }
  finished_.call = Call::kEndVertices;
  return &finished_;
}

void StateTracker::TakeRecord(std::vector<uint32_t>& out) {
  registers_.record().MoveTo(out);
  // `applied_` is a position in the words just handed over, so it starts again with the empty
  // record.
  applied_ = 0;
}

ReplayStats StateTracker::replay_stats() const {
  return {replay_calls_, replay_unread_, replay_draws_, replay_unmatched_};
}

// BeginVertices writes its draw packet at once, beyond the write position.
std::optional<uint32_t> StateTracker::ReservedDrawEnd(uint32_t end, const uint8_t* base) const {
  const uint32_t offset = profile_.device_offsets.inline_draw_position;
  if (offset == kUnknownOffset) return std::nullopt;
  const uint32_t last_word = qor::LoadBE<uint32_t>(base + pending_->device + offset);
  // One unsigned comparison rules out a position behind `end` as well as one too far ahead. With
  // `end` 0x1004 and a last word at 0x1010, the draw ends at 0x1014.
  if (last_word - end > kMostInlineDrawBytes) return std::nullopt;
  return last_word + 4;
}

void StateTracker::ScanUpTo(uint32_t end, bool draws, bool copy_microcode, const uint8_t* base) {
  const bool replays = Info(pending_->call).Has(CallInfo::kRunsCommandBuffer);
  if (end - pending_->scanned > kMostCallBytes) {
    scan_.complete = false;
    replay_unread_ += replays;
    return;
  }
  // At a draw FollowDraw takes these constants from the device, so listing them would be wasted
  // work.
  ScanOptions options{.skip_constants = draws, .copy_microcode = copy_microcode};
  if (replays) {
    options.on_indirect_draw = [this, base](AddressRange packet) { ReplayDraw(packet, base); };
  }
  // The exchange passes on the old position and moves `scanned` to `end`, so the next scan carries
  // on from there.
  ScanPackets(base, {std::exchange(pending_->scanned, end), end}, scan_, options);
}

// Runs in the middle of ScanPackets, with `scan_` holding what came since the previous replayed
// draw. Clearing it at the end keeps those packets from being gathered again for the next draw or
// by LeaveOutermost.
void StateTracker::ReplayDraw(AddressRange packet, const uint8_t* base) {
  // The device's copies say nothing of a recorded buffer: its state is in its packets.
  Gather(/*draws=*/false, base);
  const TrackedCall draw{.call = pending_->call,
                         .draws = true,
                         .device = pending_->device,
                         .packets = ToPhysical(packet),
                         .scan = &scan_,
                         .recorded_surfaces = recorded_draws_.Find(ToPhysical(packet.start))};
  ++replay_draws_;
  if (!draw.recorded_surfaces) ++replay_unmatched_;
  if (options_.on_replayed_draw) options_.on_replayed_draw(draw, base);
  scan_.Clear();
}

void StateTracker::Gather(bool draws, const uint8_t* base) {
  const uint8_t* const device = base + pending_->device;
  if (draws) {
    registers_.FollowDraw(device, pending_->dirty, scan_);
  } else {
    registers_.FollowPackets(device, scan_);
  }
  LoadPrograms(base);

  RegisterRecord& record = registers_.record();
  if (options_.feed_observer) {
    // Applies just the words added since the last time.
    ApplyRecord(record.words().subspan(applied_), *values_);
    // Without this a later value could extend an entry already applied. After one value `applied_`
    // is 3, and a value joined to that entry would sit at word 3, where a header is expected.
    record.Seal();
  }
  // No renderer will take the words, so they are dropped here and don't pile up.
  if (!options_.feed_renderer) record.Clear();
  applied_ = record.words().size();
}

void StateTracker::LoadPrograms(const uint8_t* base) {
  for (const ShaderLoad& load : scan_.shader_loads) {
    // The type comes unchecked from the packet, so one without a place in the array is skipped.
    if (load.type >= current_programs_.size()) continue;
    const uint8_t* const microcode =
        load.copy ? reinterpret_cast<const uint8_t*>(scan_.microcode.data() + *load.copy)
                  : base + load.address;
    // If several loads have the same type, the last one stays current.
    current_programs_[load.type] =
        programs_.Intern(load, {microcode, 4 * size_t{load.word_count}}, pending_->call);
  }
}

}  // namespace prismark

#include "varnok/online/comms/engine/talker_queue.h"

#include <algorithm>

namespace varnok::comms {
namespace {

constexpr size_t kFramesToStart = 2;
constexpr size_t kMostFrames = 15;

// Sequence numbers wrap.
bool IsOlder(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b) < 0; }

}  // namespace

std::vector<TalkerQueue::Queued>::iterator TalkerQueue::Oldest() {
  return std::ranges::min_element(frames_, IsOlder, &Queued::sequence);
}

bool TalkerQueue::Add(uint16_t sequence, const VoiceFrame& frame) {
  if (started_ && IsOlder(sequence, expected_)) return false;
  if (std::ranges::count(frames_, sequence, &Queued::sequence) > 0) return true;
  frames_.push_back({sequence, frame});
  if (frames_.size() > kMostFrames) {
    frames_.erase(Oldest());
    // Else each new frame would push out just the one that is wanted next, for as long as they
    // talk.
    expected_ = Oldest()->sequence;
  }
  return true;
}

std::optional<VoiceFrame> TalkerQueue::Next() {
  if (!started_ && frames_.size() >= kFramesToStart) {
    started_ = true;
    expected_ = Oldest()->sequence;
  }
  if (!started_ || frames_.empty()) return std::nullopt;
  const auto due = std::ranges::find(frames_, expected_++, &Queued::sequence);
  if (due == frames_.end()) return std::nullopt;
  const VoiceFrame frame = due->frame;
  frames_.erase(due);
  return frame;
}

}  // namespace varnok::comms

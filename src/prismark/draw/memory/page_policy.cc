/*
 * Counts closely spaced requests of each page and takes it off watch at the eighth; the frame time
 * sets the limits.
 */
#include "prismark/draw/memory/page_policy.h"

#include <algorithm>
#include <cmath>

namespace prismark {

bool PagePolicy::KeepUnwatched(uint32_t page) {
  Page& record = pages_[page];
  if (record.state != State::kWatched) return record.state == State::kUnwatched;
  // A request after too long a gap starts a new streak at 1.
  record.streak = frame_ - record.last_request > rewrite_gap_ ? 1 : record.streak + 1;
  record.last_request = frame_;
  if (record.streak < kStreakToUnwatch) return false;
  record.state = State::kUnwatched;
  record.last_change = frame_;
  ++unwatched_count_;
  return true;
}

void PagePolicy::Reset(uint32_t page, State state) {
  if (pages_[page].state == State::kUnwatched) --unwatched_count_;
  pages_[page] = {.state = state};
}

void PagePolicy::EndFrame(double frame_ms) {
  constexpr double kLongestSampleMs = 100;
  constexpr double kSampleWeight = 1.0 / 64;
  ++frame_;
  if (frame_ms > 0 && frame_ms < kLongestSampleMs) {
    average_frame_ms_ += (frame_ms - average_frame_ms_) * kSampleWeight;
  }
  // At 120 Hz the factor is 2, giving a gap of 32 frames and an age of 240. Below 60 Hz it stays
  // 1.
  const double factor = std::clamp(kFrameMsAt60Hz / average_frame_ms_, 1.0, 4.0);
  rewrite_gap_ = std::lround(kRewriteGapAt60Hz * factor);
  rewatch_age_ = std::lround(kRewatchAgeAt60Hz * factor);
}

}  // namespace prismark

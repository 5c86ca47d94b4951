#pragma once

#include <cstdint>
#include <vector>

namespace prismark {

// Decides which pages of guest memory are watched for writes. A page that the game rewrites every
// frame would cost a fault each time, so it is left unwatched and compared at each use instead.
class PagePolicy {
 public:
  enum class State : uint8_t { kWatched, kUnwatched, kAlwaysWatched };

  explicit PagePolicy(uint32_t page_count) : pages_(page_count) {}

  State state(uint32_t page) const { return pages_[page].state; }
  uint32_t frame() const { return frame_; }
  uint32_t unwatched_count() const { return unwatched_count_; }

  // Notes a request of an invalid page; true when the page is unwatched from now on.
  bool KeepUnwatched(uint32_t page);
  void Watch(uint32_t page) { Reset(page, State::kWatched); }
  // For good: textures and resolves must hear of every write.
  void WatchAlways(uint32_t page) { Reset(page, State::kAlwaysWatched); }

  void NoteChanged(uint32_t page) { pages_[page].last_change = frame_; }
  // An unwatched page has been still for long enough to be watched again.
  bool HasSettled(uint32_t page) const { return frame_ - pages_[page].last_change >= rewatch_age_; }

  // The limits count frames, and grow with the frame rate so that they stay about as long.
  void EndFrame(double frame_ms);

 private:
  static constexpr double kFrameMsAt60Hz = 1000.0 / 60;
  static constexpr uint32_t kRewriteGapAt60Hz = 16;
  static constexpr uint32_t kRewatchAgeAt60Hz = 120;
  static constexpr uint8_t kStreakToUnwatch = 8;

  struct Page {
    uint32_t last_request = 0;
    uint32_t last_change = 0;
    uint8_t streak = 0;  // Requests in a row, none of them more than the rewrite gap apart.
    State state = State::kWatched;
  };

  void Reset(uint32_t page, State state);

  std::vector<Page> pages_;
  uint32_t unwatched_count_ = 0;
  uint32_t frame_ = 0;
  double average_frame_ms_ = kFrameMsAt60Hz;
  uint32_t rewrite_gap_ = kRewriteGapAt60Hz;
  uint32_t rewatch_age_ = kRewatchAgeAt60Hz;
};

}  // namespace prismark

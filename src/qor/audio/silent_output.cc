/*
 * Imitates a device's pace by keeping just the moment at which the queue would run dry: each frame
 * moves it on, and the time left gives the count.
 */
#include <algorithm>
#include <chrono>
#include <mutex>

#include "qor/audio/audio_output.h"
#include "qor/base/clock.h"

namespace qor::audio {
namespace {

constexpr auto kFrameDuration = Clock::duration(std::chrono::seconds(kFrameLength)) / kSampleRate;

class SilentOutput final : public AudioOutput {
 public:
  void Submit(Frame) override {
    std::lock_guard lock(mutex_);
    // After a gap that moment is past; counting from now keeps the gap from swallowing new frames.
    empty_at_ = std::max(empty_at_, Clock::now()) + kFrameDuration;
  }

  uint32_t QueuedFrames() const override {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(std::max<int64_t>((empty_at_ - Clock::now()) / kFrameDuration, 0));
  }

 private:
  mutable std::mutex mutex_;
  Clock::time_point empty_at_;
};

}  // namespace

std::unique_ptr<AudioOutput> CreateSilentOutput() { return std::make_unique<SilentOutput>(); }

}  // namespace qor::audio

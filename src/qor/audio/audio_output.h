#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace qor::audio {

inline constexpr uint32_t kSampleRate = 48000;
inline constexpr uint32_t kChannels = 2;
// Samples of each channel in one frame.
inline constexpr uint32_t kFrameLength = 256;

// Left and right alternate; full scale is -1 to 1.
using Frame = std::span<const float, kFrameLength * kChannels>;

// A queue of frames that empties at the sample rate. Any thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  virtual void Submit(Frame frame) = 0;
  virtual uint32_t QueuedFrames() const = 0;
};

// Plays on the host's default device; null, with the reason in the log, when there is none.
std::unique_ptr<AudioOutput> OpenDeviceOutput();
// Plays nothing, at the same pace.
std::unique_ptr<AudioOutput> CreateSilentOutput();

}  // namespace qor::audio

#pragma once

#include <memory>
#include <optional>

#include "varnok/online/comms/engine/mixer.h"

struct SDL_AudioStream;

namespace varnok::comms {

// The default loudspeaker and microphone, for as long as voice is on. It does without either, and
// logs why.
class AudioDevice {
 public:
  explicit AudioDevice(double now);
  AudioDevice(const AudioDevice&) = delete;
  ~AudioDevice();

  // Opens the microphone, unless that is open or has failed within the last 10 s.
  void WantMicrophone(double now);
  // Empty until a whole frame has been recorded.
  std::optional<VoiceFrame> Record();

  // Whether another frame is due. Without a loudspeaker they fall due at the same pace.
  bool WantsFrame(double now) const;
  void Play(const StereoFrame& frame, double now);

 private:
  struct StreamCloser {
    void operator()(SDL_AudioStream* stream) const;
  };
  using Stream = std::unique_ptr<SDL_AudioStream, StreamCloser>;

  const bool ready_;
  Stream playback_;
  Stream capture_;
  double microphone_retry_at_ = 0;
  double played_until_;
};

}  // namespace varnok::comms

#pragma once

#include <functional>
#include <optional>
#include <set>

#include "varnok/online/comms/engine/audio_device.h"
#include "varnok/online/comms/engine/mixer.h"

namespace varnok::comms {

// The voice half of the chat engine: what the microphone hears goes out as blocks, and the other
// players' blocks are played. The engine's thread only.
class Voice {
 public:
  using Send =
      std::function<void(uint16_t sequence, const Vector3& position, const VoiceBlock& block)>;

  explicit Voice(Send send) : send_(std::move(send)) {}

  void Hear(const RelayedVoice& voice, std::string_view name, double now);
  void Chime() { mixer_.StartChime(); }
  // `master_volume` is in percent.
  void Step(bool welcomed, double master_volume, double now);
  // Stops the audio and forgets the talkers.
  void Reset();

 private:
  void StopAudio();
  void Capture(double now);
  bool PassesGate(const VoiceFrame& frame, double now);
  void Play(double master_volume, double now);
  void Report(double now);

  const Send send_;
  std::optional<AudioDevice> device_;
  Mixer mixer_;
  AdpcmState encoder_;
  uint16_t sequence_ = 0;
  double gate_open_until_ = 0;

  // Since the last report.
  struct Traffic {
    double since = 0;
    int frames_sent = 0;
    int frames_heard = 0;
    std::set<PlayerId> talkers;
  } traffic_;
};

}  // namespace varnok::comms

#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "varnok/online/comms/engine/datagrams.h"
#include "varnok/online/comms/engine/talker_queue.h"

namespace varnok::comms {

// Left and right in turn.
using StereoFrame = std::array<float, 2 * kFrameSamples>;

// Brings a talker's speech to one loudness: down at once, up slowly, and never into clipping.
class AutomaticGain {
 public:
  float GainFor(const VoiceFrame& frame);

 private:
  void FollowLevel(float level);

  std::optional<float> level_db_;
  float gain_db_ = 0;
};

// Mixes the other players' voices as the camera would hear them, and the chime of a broadcast.
class Mixer {
 public:
  struct Listener {
    // Without one, voices pass in silence.
    std::optional<CameraPose> camera;
    // 1 is the talkers' levelled loudness.
    float voice_volume = 1;
    // Metres at which a voice has faded to nothing.
    float range = 50;
    float master_volume = 1;
  };

  // True when the frame counts as heard. An empty name leaves the talker's as it was.
  bool Hear(const RelayedVoice& voice, std::string_view name, double now);
  void ForgetTalkers() { talkers_.clear(); }

  void StartChime() { chime_position_ = 0; }
  bool chiming() const { return chime_position_.has_value(); }

  // The next 20 ms.
  StereoFrame Mix(const Listener& listener, double now);
  // The names of those who can be heard just now.
  std::vector<std::string> Speaking(double now) const;

 private:
  struct Talker {
    std::string name;
    TalkerQueue queue;
    AutomaticGain gain;
    Vector3 position{};
    double last_heard = -100;
    double last_audible = -100;
  };

  static void AddVoice(Talker& talker, const VoiceFrame& frame, const Listener& listener,
                       double now, StereoFrame& out);
  void AddChime(float master_volume, StereoFrame& out);
  void Limit(StereoFrame& out);

  std::map<PlayerId, Talker> talkers_;
  std::optional<int> chime_position_;
  float output_gain_ = 1;
};

}  // namespace varnok::comms

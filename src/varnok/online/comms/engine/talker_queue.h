#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "varnok/online/comms/engine/adpcm.h"

namespace varnok::comms {

// Puts one talker's frames back in order. It plays once two are there, and lags at most 0.3 s.
class TalkerQueue {
 public:
  // False for a frame whose turn has passed.
  bool Add(uint16_t sequence, const VoiceFrame& frame);
  // The frame for this 20 ms, if there is one. A frame that is missing is given up.
  std::optional<VoiceFrame> Next();

  bool started() const { return started_; }
  // Makes the talker's next words start afresh, provided that all has been played.
  void StopIfEmpty() { started_ = started_ && !frames_.empty(); }

 private:
  struct Queued {
    uint16_t sequence;
    VoiceFrame frame;
  };

  std::vector<Queued>::iterator Oldest();

  std::vector<Queued> frames_;
  bool started_ = false;
  uint16_t expected_ = 0;
};

}  // namespace varnok::comms

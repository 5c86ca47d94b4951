/*
 * Encodes one voice block, lets 23 talkers send it for 2000 frames and holds the processor time
 * that the mixer needs against a fixed limit.
 */
#include <ctime>

#include "bench/support/ratio.h"
#include "varnok/online/comms/engine/mixer.h"

namespace varnok::comms {
namespace {

// Processor time for decoding and mixing, over the time that the sound lasts.
double ShareOfRealTime() {
  constexpr int kTalkers = 23, kFrames = 2000;
  VoiceFrame frame;
  // Each sample is 81 below the last, modulo 8000: 0, 7919, 7838.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = i * 7919 % 8000;
  AdpcmState state;
  const VoiceBlock block = EncodeBlock(frame, state);
  Mixer mixer;
  const std::clock_t start = std::clock();
  for (uint16_t sequence = 0; sequence < kFrames; ++sequence) {
    for (PlayerId id = 0; id < kTalkers; ++id)
      mixer.Hear({id, sequence, {1, 2, 3}, block}, "Al", 0);
    benchmark::DoNotOptimize(mixer.Mix({.camera = CameraPose{}}, 0));
  }
  // 2000 frames of 20 ms last 40 s, so the limit of 0.01 allows 0.4 s of processor time.
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / (kFrames * 0.02);
}

const bench::Ratio kVoice("23 talkers against the frame's 20 ms", ShareOfRealTime, 0.01);

}  // namespace
}  // namespace varnok::comms

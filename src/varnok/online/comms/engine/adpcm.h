// The voice codec: 20 ms frames of 16 kHz mono sound as blocks of IMA ADPCM.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace varnok::comms {

inline constexpr int kVoiceRate = 16000;
inline constexpr size_t kFrameSamples = 320;
// The decoder's state before the first sample, then two codes a byte, the low one first.
inline constexpr size_t kBlockSize = 4 + kFrameSamples / 2;

using VoiceFrame = std::array<int16_t, kFrameSamples>;
using VoiceBlock = std::array<uint8_t, kBlockSize>;

struct AdpcmState {
  int predictor = 0;
  int step_index = 0;
};

// `state` carries over from one block to the next.
VoiceBlock EncodeBlock(const VoiceFrame& frame, AdpcmState& state);
VoiceFrame DecodeBlock(std::span<const uint8_t, kBlockSize> block);

// The frame's mean power, in dB of full scale.
float LevelOf(const VoiceFrame& frame);

}  // namespace varnok::comms

/*
 * Packs 16-bit samples into 4-bit codes and back, and measures a frame's loudness. Encoder and
 * decoder move their state with the same function, so the encoder always measures the next sample
 * against what the decoder will have rebuilt, and rounding errors do not pile up. A block opens
 * with the state it starts from, so it decodes even when the one before was lost.
 */
#include "varnok/online/comms/engine/adpcm.h"

#include <algorithm>
#include <cmath>

#include "qor/base/byte_order.h"

namespace varnok::comms {
namespace {

constexpr std::array<int, 89> kSteps{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kLastStep = kSteps.size() - 1;
// Indexed by the code without its sign: small differences shrink the step slowly, large ones widen
// it fast.
constexpr std::array kIndexMoves{-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kNegative = 8;
constexpr size_t kIndexOffset = 2, kCodesOffset = 4;

// Gives the next sample.
int16_t Apply(int code, AdpcmState& state) {
  const int step = kSteps[state.step_index];
  // From a fresh state the step is 7, and code 5 gives 0 + 7 + 0 + 1 = 8. The index then moves by
  // 4, to a step of 11.
  const int difference =
      (step >> 3) + (code & 4 ? step : 0) + (code & 2 ? step >> 1 : 0) + (code & 1 ? step >> 2 : 0);
  // Kept within 16 bits, as it is returned as a sample and stored in a block's head.
  state.predictor = std::clamp(state.predictor + (code & kNegative ? -difference : difference),
                               INT16_MIN, INT16_MAX);
  state.step_index = std::clamp(state.step_index + kIndexMoves[code & ~kNegative], 0, kLastStep);
  return state.predictor;
}

int Quantise(int sample, const AdpcmState& state) {
  int code = sample < state.predictor ? kNegative : 0;
  int rest = std::abs(sample - state.predictor);
  // With step 7 and predictor 0, sample 10 takes bit 4 (rest 3), then bit 2 at step 3 (rest 0),
  // and no bit 1: code 6, which `Apply` turns back into 10.
  for (int bit = 4, step = kSteps[state.step_index]; bit > 0; bit >>= 1, step >>= 1) {
    if (rest < step) continue;
    code |= bit;
    rest -= step;
  }
  return code;
}

}  // namespace

VoiceBlock EncodeBlock(const VoiceFrame& frame, AdpcmState& state) {
  // Zeroed, because the codes are or-ed in two to a byte.
  VoiceBlock block{};
  qor::StoreBE<int16_t>(block.data(), state.predictor);
  block[kIndexOffset] = state.step_index;
  for (size_t i = 0; i < frame.size(); ++i) {
    const int code = Quantise(frame[i], state);
    Apply(code, state);
    block[kCodesOffset + i / 2] |= code << (i % 2 * 4);
  }
  return block;
}

VoiceFrame DecodeBlock(std::span<const uint8_t, kBlockSize> block) {
  // The index byte may name a step beyond the table, so it is cut to the last one.
  AdpcmState state{qor::LoadBE<int16_t>(block.data()),
                   std::min<int>(block[kIndexOffset], kLastStep)};
  VoiceFrame frame;
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = Apply(block[kCodesOffset + i / 2] >> (i % 2 * 4) & 15, state);
  return frame;
}

float LevelOf(const VoiceFrame& frame) {
  constexpr double kFullScalePower = 1 << 30;
  int64_t energy = 0;
  // A square is at most 2^30 and fits an int; the sum needs the 64 bits.
  for (const int sample : frame) energy += sample * sample;
  // The small term keeps the logarithm finite: silence gives -120 dB. A frame of nothing but 16384
  // has a quarter of full power, about -6 dB.
  return 10 * std::log10(energy / (kFullScalePower * frame.size()) + 1e-12);
}

}  // namespace varnok::comms

/*
 * Checks the voice codec, the queue that puts frames in order and the mixer that makes stereo
 * sound of talkers. The codec is compared with Python's audioop. The queue gets frames whose first
 * sample is their own sequence number, so each result tells which frame came out. For the mixer,
 * encoded tones pass through Hear and Mix frame by frame, and the peaks of the last output are
 * compared with worked levels.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <random>

#include "qor/base/text.h"
#include "tests/support/python.h"
#include "varnok/online/comms/engine/mixer.h"

namespace varnok::comms {
namespace {

using testing::ElementsAre;

VoiceFrame Tone(float amplitude) {
  VoiceFrame frame;
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = amplitude * 32767 * std::sin(i * 2 * M_PI * 500 / kVoiceRate);
  return frame;
}

std::string Hex(const VoiceFrame& frame) {
  return qor::ToHex({reinterpret_cast<const uint8_t*>(frame.data()), sizeof(frame)});
}

TEST(Adpcm, AgreesWithPythonsCodecBitForBit) {
  std::mt19937 random(1);
  std::vector<std::string> cases;
  AdpcmState state;
  // From near silence to full-scale noise and back, so that every step size is met.
  for (const int bits : {2, 6, 10, 13, 16, 1}) {
    VoiceFrame frame;
    for (int16_t& sample : frame) sample = static_cast<int16_t>(random()) >> (16 - bits);
    // The state runs on from frame to frame, while DecodeBlock gets the block alone, so each block
    // must carry the state its frame began with.
    const VoiceBlock block = EncodeBlock(frame, state);
    cases.insert(cases.end(), {Hex(frame), qor::ToHex(block), Hex(DecodeBlock(block))});
  }
  // Bytes 0 to 2 of a block hold the starting state, a big-endian sample and a step index, and the
  // codes begin at byte 4. audioop puts the first sample of a pair in the high half of a byte, the
  // block in the low half, so the halves are swapped before comparing.
  test::RunPython(R"(
import struct, sys, warnings
warnings.simplefilter('ignore')
import audioop
cases = [bytes.fromhex(text) for text in sys.argv[1:]]
for samples, block, decoded in zip(cases[0::3], cases[1::3], cases[2::3]):
    state = struct.unpack('>hB', block[:3])
    codes = bytes(byte >> 4 | byte << 4 & 255 for byte in block[4:])
    assert audioop.lin2adpcm(samples, 2, state)[0] == codes
    assert audioop.adpcm2lin(codes, 2, state)[0] == decoded)",
                  cases);
}

TEST(TalkerQueue, ReordersGivesUpALostFrameAndRecoversFromABurst) {
  TalkerQueue queue;
  const auto add = [&](uint16_t sequence) {
    return queue.Add(sequence, {static_cast<int16_t>(sequence)});
  };
  const auto next = [&] { return queue.Next().value_or(VoiceFrame{999})[0]; };
  add(0);
  EXPECT_EQ(next(), 999);
  for (const uint16_t sequence : {65535, 0, 2}) add(sequence);
  // Sequence numbers wrap: 65535 comes before 0, and its sample reads as -1. The missing frame 1
  // gives one gap, 999. Braces fix the order of the calls from left to right.
  EXPECT_THAT((std::array{next(), next(), next(), next()}), ElementsAre(-1, 0, 999, 2));
  EXPECT_FALSE(add(1));

  // Twenty frames arrive and none is taken. After 23 is added the next one out is 9, so 3 to 8
  // were skipped; from then on one goes in for one out.
  for (uint16_t sequence = 3; sequence < 23; ++sequence) add(sequence);
  for (uint16_t sequence = 23; sequence < 30; ++sequence) {
    add(sequence);
    EXPECT_EQ(next(), sequence - 14);
  }
}

struct Heard {
  float left = 0;
  float right = 0;
  std::vector<std::string> speaking;
};

// The peaks of the last of many frames, by when the automatic gain has settled.
Heard Listen(const std::vector<Vector3>& talkers, float amplitude, float volume = 1) {
  const Mixer::Listener listener{.camera = CameraPose{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                 .voice_volume = volume};
  Mixer mixer;
  AdpcmState state;
  StereoFrame out;
  for (uint16_t sequence = 0; sequence < 100; ++sequence) {
    const VoiceBlock block = EncodeBlock(Tone(amplitude), state);
    for (PlayerId id = 0; id < talkers.size(); ++id)
      mixer.Hear({id, sequence, talkers[id], block}, "Al", 0);
    out = mixer.Mix(listener, 0);
  }
  Heard heard{.speaking = mixer.Speaking(0)};
  for (size_t i = 0; i < out.size(); i += 2) {
    // std::max keeps its first argument when the second is NaN, so the peaks alone would not show
    // a NaN sample.
    EXPECT_TRUE(std::isfinite(out[i] + out[i + 1]));
    heard.left = std::max(heard.left, out[i]);
    heard.right = std::max(heard.right, out[i + 1]);
  }
  return heard;
}

TEST(Mixer, LevelsFadesPansAndLimits) {
  // A sine at -16 dB of full scale peaks at 0.224.
  const Heard near = Listen({{0, 0, 4}}, 0.03f);
  EXPECT_NEAR(near.left, 0.224f, 0.01f);
  EXPECT_NEAR(Listen({{0, 0, 4}}, 0.7f).right, 0.224f, 0.01f);
  EXPECT_NEAR(Listen({{0, 0, 27}}, 0.03f).left, near.left / 4, 1e-4f);
  EXPECT_THAT(near.speaking, ElementsAre("Al"));

  const Heard beside = Listen({{3, 0, 0}}, 0.03f);
  EXPECT_NEAR(beside.left, 0, 1e-4f);
  // A talker straight ahead is shared by both ears at 0.224 each; wholly to one side, one ear gets
  // about 0.317, which is the same power.
  EXPECT_NEAR(beside.right, near.right * std::sqrt(2.0f), 1e-4f);

  const Heard gone = Listen({{0, 0, 50}, {NAN, 0, 0}, {INFINITY, 0, 0}}, 0.03f);
  EXPECT_EQ(gone.left + gone.right, 0);
  EXPECT_THAT(gone.speaking, ElementsAre());
  // Two talkers at 0.224 with a volume of 5 would add up to about 2.24, so the limiter has to act
  // here.
  EXPECT_THAT(Listen({{0, 0, 1}, {0, 0, 1}}, 0.5f, 5).left,
              testing::AllOf(testing::Gt(0.8f), testing::Lt(0.9f)));
}

TEST(Mixer, TheChimeIsTwoNotes) {
  Mixer mixer;
  mixer.StartChime();
  std::vector<float> left;
  while (mixer.chiming()) {
    const StereoFrame out = mixer.Mix({}, 0);
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  }
  ASSERT_EQ(left.size(), 9600u);
  // The size of the complex sum tells how strong one frequency is within 2720 samples, whatever
  // its phase.
  const auto strength = [&](double hertz, size_t from) {
    std::complex<double> sum;
    for (size_t i = from; i < from + 2720; ++i)
      sum += std::polar(1.0, 2 * M_PI * hertz * i / kVoiceRate) * double{left[i]};
    return std::abs(sum);
  };
  EXPECT_GT(strength(880, 0), 20 * strength(1174.66, 0));
  EXPECT_GT(strength(1174.66, 2720), 20 * strength(880, 2720));
}

}  // namespace
}  // namespace varnok::comms

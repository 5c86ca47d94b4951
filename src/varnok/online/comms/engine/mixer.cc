/*
 * Turns the talkers' decoded blocks into stereo frames for one listener. Hear puts a block in its
 * talker's queue; Mix then takes at most one frame from each queue, levels it, fades it by
 * distance and pans it, adds the chime and limits the sum. Queues and gains carry over from frame
 * to frame, so Mix must run once for each 20 ms that is played.
 */
#include "varnok/online/comms/engine/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnok::comms {
namespace {

using std::numbers::pi_v;

constexpr float kFullScale = 32768;
constexpr float kCeiling = 0.9f;
constexpr float kAudible = 0.0005f;
constexpr float kUnfadedMetres = 4;
constexpr float kCentredMetres = 0.5f;
constexpr double kPauseSeconds = 0.2;
constexpr double kSpeakingSeconds = 0.3;
constexpr double kForgetSeconds = 30;
// More than a roster can name.
constexpr size_t kMostTalkers = 256;

struct ChimeNote {
  int start;
  float frequency;
  float decay;
};
constexpr ChimeNote kFirstNote{0, 880, 9}, kSecondNote{2720, 1174.66f, 7};
constexpr int kChimeLength = 9600;

float FromDecibels(float decibels) { return std::pow(10.0f, decibels / 20); }

float PeakOf(const auto& samples) {
  const auto [lowest, highest] = std::ranges::minmax(samples);
  return std::max<float>(-lowest, highest);
}

// Where a talker is from the camera.
struct Bearing {
  float metres;
  // From -1, on the left, to 1.
  float side;
};

// The side is the offset's share along the camera's first axis: for an axis of length 1, 3 m along
// it and 4 m across give 5 m and 0.6. Within half a metre the voice is centred, which also avoids
// a division by zero.
Bearing BearingOf(const Vector3& position, const CameraPose& camera) {
  float square = 0, rightward = 0;
  for (size_t i = 0; i < position.size(); ++i) {
    const float offset = position[i] - camera.position[i];
    square += offset * offset;
    rightward += offset * camera.first_axis[i];
  }
  // The position is a stranger's, and may be no number.
  if (!std::isfinite(square + rightward)) return {INFINITY, 0};
  const float metres = std::sqrt(square);
  return {metres, metres > kCentredMetres ? std::clamp(rightward / metres, -1.0f, 1.0f) : 0};
}

// Full up to 4 m, then falling to zero at the range: with a range of 50, 27 m gives 0.5, squared
// to 0.25. Infinite metres clamp to zero. The range must exceed 4 m; voice.cc keeps it at 10 or
// more.
float FadeAt(float metres, float range) {
  const float fade =
      std::clamp(1 - (metres - kUnfadedMetres) / (range - kUnfadedMetres), 0.0f, 1.0f);
  return fade * fade;
}

float ChimeSample(int position) {
  const ChimeNote& note = position < kSecondNote.start ? kFirstNote : kSecondNote;
  const float time = static_cast<float>(position - note.start) / kVoiceRate;
  const float phase = 2 * pi_v<float> * note.frequency * time;
  const float envelope = std::exp(-note.decay * time) * std::min(400 * time, 1.0f);
  return (std::sin(phase) + 0.35f * std::sin(2 * phase)) * envelope;
}

float SoftClip(float value) {
  constexpr float kKnee = 0.8f, kRoom = 1 - kKnee;
  const float over = std::abs(value) - kKnee;
  return over <= 0 ? value : std::copysign(kKnee + kRoom * std::tanh(over / kRoom), value);
}

}  // namespace

void AutomaticGain::FollowLevel(float level) {
  constexpr float kNoiseDb = -58, kSpeechDb = -45, kWantedDb = -16;
  // The first level must exceed -45 dB, so that a talker's background noise does not set it; after
  // that, frames down to -58 dB count.
  if (level < kNoiseDb || (!level_db_ && level <= kSpeechDb)) return;
  const float change = level - level_db_.value_or(level);
  // A pause between words must hardly move the level.
  const float rate = change > 0 ? 0.3f : change < -15 ? 0.0005f : 0.02f;
  level_db_ = level_db_.value_or(level) + change * rate;
  // The gain rises by at most 0.5 dB a frame but drops at once: at a level of -30 dB it heads for
  // 14 dB, 28 frames away from 0.
  gain_db_ = std::min(gain_db_ + 0.5f, std::clamp(kWantedDb - *level_db_, -12.0f, 24.0f));
}

float AutomaticGain::GainFor(const VoiceFrame& frame) {
  FollowLevel(LevelOf(frame));
  const float peak = PeakOf(frame) / kFullScale;
  // The cut is stored, so the gain climbs back from here: a peak of 0.6 allows 1.5 times, or about
  // 3.5 dB. A silent frame fails the test, so the division is never by zero.
  if (FromDecibels(gain_db_) * peak > kCeiling) gain_db_ = 20 * std::log10(kCeiling / peak);
  return FromDecibels(gain_db_);
}

bool Mixer::Hear(const RelayedVoice& voice, std::string_view name, double now) {
  if (voice.block.size() != kBlockSize) return false;
  if (talkers_.size() >= kMostTalkers && !talkers_.contains(voice.talker)) return false;
  Talker& talker = talkers_[voice.talker];
  if (!talker.queue.Add(voice.sequence, DecodeBlock(voice.block.first<kBlockSize>()))) return false;
  talker.last_heard = now;
  talker.position = voice.position;
  if (!name.empty()) talker.name = name;
  return true;
}

StereoFrame Mixer::Mix(const Listener& listener, double now) {
  StereoFrame out{};
  for (auto& [id, talker] : talkers_) {
    if (now - talker.last_heard > kPauseSeconds) talker.queue.StopIfEmpty();
    if (const std::optional<VoiceFrame> frame = talker.queue.Next())
      AddVoice(talker, *frame, listener, now, out);
  }
  std::erase_if(talkers_, [now](const auto& entry) {
    return !entry.second.queue.started() && now - entry.second.last_heard > kForgetSeconds;
  });
  if (chiming()) AddChime(listener.master_volume, out);
  Limit(out);
  return out;
}

void Mixer::AddVoice(Talker& talker, const VoiceFrame& frame, const Listener& listener, double now,
                     StereoFrame& out) {
  const float gain = talker.gain.GainFor(frame);
  if (!listener.camera) return;
  const Bearing bearing = BearingOf(talker.position, *listener.camera);
  const float fade = FadeAt(bearing.metres, listener.range);
  // Noted before the volume is applied, so a talker in range is still named as speaking when
  // voices are turned down to zero.
  if (fade > kAudible) talker.last_audible = now;
  const float amplitude = fade * gain * listener.voice_volume;
  if (!(amplitude > kAudible)) return;

  // Equal power: in the centre both sides get cos 45° times √2, which is 1; at full right they get
  // 0 and 1.41.
  const float angle = (bearing.side + 1) * pi_v<float> / 4;
  const float scale = amplitude * std::numbers::sqrt2_v<float> / kFullScale;
  const float left = std::cos(angle) * scale, right = std::sin(angle) * scale;
  for (size_t i = 0; i < frame.size(); ++i) {
    out[2 * i] += frame[i] * left;
    out[2 * i + 1] += frame[i] * right;
  }
}

void Mixer::AddChime(float master_volume, StereoFrame& out) {
  static_assert(kChimeLength % kFrameSamples == 0);
  for (size_t i = 0; i < out.size(); i += 2) {
    const float value = ChimeSample((*chime_position_)++) * master_volume * 0.3f;
    out[i] += value;
    out[i + 1] += value;
  }
  // The assertion above makes the chime end with a frame, so this equality is met exactly.
  if (chime_position_ == kChimeLength) chime_position_.reset();
}

void Mixer::Limit(StereoFrame& out) {
  // One decibel a frame.
  constexpr float kRecovery = 1.122f;
  const float from = output_gain_;
  // Falls within one frame and recovers by a decibel a frame: a peak of 1.8 brings the gain to
  // 0.5. The ramp below reaches it only at the last pair, so SoftClip catches what overshoots
  // earlier.
  output_gain_ = std::min(from * kRecovery, kCeiling / std::max(PeakOf(out), kCeiling));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = SoftClip(out[i] * (from + (i / 2 + 1) * (output_gain_ - from) / kFrameSamples));
  }
}

std::vector<std::string> Mixer::Speaking(double now) const {
  std::vector<std::string> names;
  for (const auto& [id, talker] : talkers_) {
    const double last = std::min(talker.last_heard, talker.last_audible);
    if (now - last < kSpeakingSeconds && !talker.name.empty()) names.push_back(talker.name);
  }
  return names;
}

}  // namespace varnok::comms

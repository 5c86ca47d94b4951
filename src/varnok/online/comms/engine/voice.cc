/*
 * Carries microphone frames to the send callback and relayed voices to the audio device. Step
 * drives it: it opens the device when first needed, then captures, plays, reports and publishes
 * who is speaking. Hear only fills the mixer between steps, while the key, the camera and the
 * in-world flag are read from the shared chat state.
 */
#include "varnok/online/comms/engine/voice.h"

#include <algorithm>

#include "qor/logging/log.h"
#include "varnok/online/comms/engine/flags.h"
#include "varnok/online/comms/state/engine_state.h"

namespace varnok::comms {
namespace {

constexpr double kGateHoldSeconds = 0.4;
constexpr double kReportSeconds = 30;
constexpr int kMostFramesAStep = 6;

bool IsOff() { return FLAGS_vn_voice_mode.Is("off"); }
bool IsOpenMic() { return FLAGS_vn_voice_mode.Is("open"); }
bool IsKeyHeld() { return !IsOff() && PushToTalk(); }

}  // namespace

void Voice::Hear(const RelayedVoice& voice, std::string_view name, double now) {
  if (IsOff() || !mixer_.Hear(voice, name, now)) return;
  ++traffic_.frames_heard;
  traffic_.talkers.insert(voice.talker);
}

void Voice::Step(bool welcomed, double master_volume, double now) {
  // A chime keeps the device open even with voice off.
  if (!welcomed || (IsOff() && !mixer_.chiming())) return StopAudio();
  if (!device_) device_.emplace(now);
  Capture(now);
  Play(master_volume, now);
  Report(now);
  SetSpeaking(mixer_.Speaking(now));
}

void Voice::Reset() {
  StopAudio();
  mixer_.ForgetTalkers();
}

void Voice::StopAudio() {
  device_.reset();
  SetTransmitting(false);
  SetSpeaking({});
}

void Voice::Capture(double now) {
  if (IsOpenMic() || IsKeyHeld()) device_->WantMicrophone(now);
  while (const std::optional<VoiceFrame> frame = device_->Record()) {
    const std::optional<CameraPose> camera = Camera();
    const bool transmit = PassesGate(*frame, now) && InWorld() && camera;
    SetTransmitting(transmit);
    // Unsent frames are still read off the device but take no sequence number, so the receivers'
    // queues see no gap after a pause.
    if (!transmit) continue;
    send_(sequence_++, camera->position, EncodeBlock(*frame, encoder_));
    ++traffic_.frames_sent;
  }
}

bool Voice::PassesGate(const VoiceFrame& frame, double now) {
  // A sensitivity of 50 gives -45 dB, and 100 gives -60. A loud frame holds the open mic for 0.4
  // s, so that quiet word ends pass; with push to talk only the key counts.
  const double threshold_db =
      -30 - 0.3 * qor::cvar::Bounded(FLAGS_vn_voice_mic_sensitivity.Get(), 0, 100);
  if (LevelOf(frame) > threshold_db) gate_open_until_ = now + kGateHoldSeconds;
  return IsOpenMic() ? gate_open_until_ > now : IsKeyHeld();
}

void Voice::Play(double master_volume, double now) {
  const Mixer::Listener listener{
      .camera = Camera(),
      .voice_volume =
          static_cast<float>(qor::cvar::Bounded(FLAGS_vn_voice_volume.Get(), 0, 500) / 100),
      .range = static_cast<float>(qor::cvar::Bounded(FLAGS_vn_voice_range.Get(), 10, 200)),
      .master_volume = static_cast<float>(qor::cvar::Bounded(master_volume, 0, 100) / 100)};
  // At most 120 ms are mixed in one step, so that a device that wants more cannot hold up the
  // thread.
  for (int frames = 0; frames < kMostFramesAStep && device_->WantsFrame(now); ++frames) {
    device_->Play(mixer_.Mix(listener, now), now);
  }
}

void Voice::Report(double now) {
  if (now - traffic_.since < kReportSeconds) return;
  if (traffic_.frames_sent > 0 || traffic_.frames_heard > 0) {
    QOR_LOG_INFO("VN comms: voice in the last {:.0f} s: {} frames sent, {} heard from {} players",
                 now - traffic_.since, traffic_.frames_sent, traffic_.frames_heard,
                 traffic_.talkers.size());
  }
  traffic_ = {.since = now};
}

}  // namespace varnok::comms

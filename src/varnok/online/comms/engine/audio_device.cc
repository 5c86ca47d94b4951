/*
 * Plays stereo frames and records mono ones through two SDL streams. Neither has a callback: the
 * caller asks whether a frame is due or recorded, and puts or takes it. Without a playback stream,
 * a clock that each played frame moves on takes the place of the queue's length.
 */
#include "varnok/online/comms/engine/audio_device.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>

#include <algorithm>

#include "qor/logging/log.h"

namespace varnok::comms {
namespace {

constexpr SDL_AudioSpec kPlaybackFormat{SDL_AUDIO_F32, 2, kVoiceRate};
constexpr SDL_AudioSpec kCaptureFormat{SDL_AUDIO_S16LE, 1, kVoiceRate};
// A frame is still wanted at exactly three, so the queue can reach four.
constexpr int kMostQueuedBytes = 3 * sizeof(StereoFrame);
constexpr double kFrameSeconds = static_cast<double>(kFrameSamples) / kVoiceRate;
constexpr double kLongestLag = 0.1;
constexpr double kMicrophoneRetry = 10;

SDL_AudioStream* OpenStream(SDL_AudioDeviceID device, const SDL_AudioSpec& format) {
  SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(device, &format, nullptr, nullptr);
  // SDL opens such a device paused.
  if (stream) SDL_ResumeAudioStreamDevice(stream);
  return stream;
}

}  // namespace

void AudioDevice::StreamCloser::operator()(SDL_AudioStream* stream) const {
  SDL_DestroyAudioStream(stream);
}

AudioDevice::AudioDevice(double now)
    : ready_(SDL_InitSubSystem(SDL_INIT_AUDIO)), played_until_(now) {
  if (!ready_) {
    QOR_LOG_WARN("VN comms: SDL audio did not start ({}): no voice", SDL_GetError());
    return;
  }
  playback_.reset(OpenStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, kPlaybackFormat));
  if (!playback_) QOR_LOG_WARN("VN comms: voices cannot play ({})", SDL_GetError());
  QOR_LOG_INFO("VN comms: voice on (playback {})", playback_ ? "open" : "none");
}

AudioDevice::~AudioDevice() {
  // The streams go before SDL's audio is shut down; left to the members' own destruction, they
  // would go after it.
  capture_.reset();
  playback_.reset();
  if (ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::WantMicrophone(double now) {
  // The retry time moves only after a failure, so a first try is not held back.
  if (capture_ || !ready_ || now < microphone_retry_at_) return;
  capture_.reset(OpenStream(SDL_AUDIO_DEVICE_DEFAULT_RECORDING, kCaptureFormat));
  if (capture_) {
    QOR_LOG_INFO("VN comms: microphone open");
  } else {
    QOR_LOG_WARN("VN comms: no microphone ({}); trying again in 10 s", SDL_GetError());
    microphone_retry_at_ = now + kMicrophoneRetry;
  }
}

std::optional<VoiceFrame> AudioDevice::Record() {
  VoiceFrame frame;
  constexpr int kSize = sizeof(frame);
  // Nothing is taken until a whole frame is there; a part of one stays in the stream for a later
  // call.
  if (!capture_ || SDL_GetAudioStreamAvailable(capture_.get()) < kSize ||
      SDL_GetAudioStreamData(capture_.get(), frame.data(), kSize) != kSize) {
    return std::nullopt;
  }
  return frame;
}

bool AudioDevice::WantsFrame(double now) const {
  return playback_ ? SDL_GetAudioStreamQueued(playback_.get()) <= kMostQueuedBytes
                   : played_until_ <= now;
}

void AudioDevice::Play(const StereoFrame& frame, double now) {
  if (playback_) SDL_PutAudioStreamData(playback_.get(), frame.data(), sizeof(frame));
  // Never more than 0.1 s behind: after a second's pause, at 1.0, the first frame sets the clock
  // to 0.9, and the following ones add 0.02 each, instead of making up some fifty frames.
  played_until_ = std::max(now - kLongestLag, played_until_ + kFrameSeconds);
}

}  // namespace varnok::comms

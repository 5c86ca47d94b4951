/*
 * Plays frames through an SDL stream on the default playback device. SDL's own buffer is the
 * queue, and SDL locks the stream itself, so no mutex is needed here.
 */
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>

#include <algorithm>

#include "qor/audio/audio_output.h"
#include "qor/logging/log.h"

namespace qor::audio {
namespace {

constexpr int kFrameBytes = Frame::extent * sizeof(float);

// Owns the stream and one use of SDL's audio subsystem.
class DeviceOutput final : public AudioOutput {
 public:
  explicit DeviceOutput(SDL_AudioStream* stream) : stream_(stream) {}
  // The stream goes first, while the subsystem that plays it is still up.
  ~DeviceOutput() override {
    SDL_DestroyAudioStream(stream_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Submit(Frame frame) override { SDL_PutAudioStreamData(stream_, frame.data(), kFrameBytes); }
  uint32_t QueuedFrames() const override {
    // SDL counts bytes and gives -1 on failure, which is taken as empty. A frame partly played is
    // not counted: 5000 bytes / 2048 = 2 frames.
    return std::max(SDL_GetAudioStreamQueued(stream_), 0) / kFrameBytes;
  }

 private:
  SDL_AudioStream* const stream_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenDeviceOutput() {
  constexpr SDL_AudioSpec kFormat{SDL_AUDIO_F32, kChannels, kSampleRate};
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_AudioStream* stream = started ? SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK,
                                                                &kFormat, nullptr, nullptr)
                                    : nullptr;
  if (!stream) {
    QOR_LOG_WARN("No sound device could be opened, so the game is silent: {}", SDL_GetError());
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens the device paused; without this the queue would never drain.
  SDL_ResumeAudioStreamDevice(stream);
  return std::make_unique<DeviceOutput>(stream);
}

}  // namespace qor::audio

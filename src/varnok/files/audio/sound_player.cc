/*
 * Plays WAV files through SDL with at most one Sound alive, held by g_player. PlayWav drops the
 * old sound and starts the new one; from then on SDL's audio thread pulls the samples through
 * FeedWav until the Sound is destroyed. PlayMenuMusic adds a small state on top, so that calling
 * it again with the same switch neither restarts the music nor repeats a failed start.
 */
#include "varnok/files/audio/sound_player.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <memory>

#include "qor/base/file.h"
#include "qor/logging/log.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// A sound that plays for as long as the object lives.
class Sound {
 public:
  // Null, after a warning, when it cannot be played.
  static std::unique_ptr<Sound> Start(const fs::path& wav, bool loop) {
    // SDL counts these calls, and the destructor gives back this one. On failure no Sound exists,
    // so nothing is given back.
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
      QOR_LOG_WARN("VN music: SDL's audio did not start ({})", SDL_GetError());
      return nullptr;
    }
    // The object exists before Play runs, so its destructor cleans up whatever a failed Play had
    // already acquired.
    std::unique_ptr<Sound> sound(new Sound(loop));
    return sound->Play(wav) ? std::move(sound) : nullptr;
  }

  ~Sound() {
    // The callbacks end with the stream, and only then may the samples go.
    SDL_DestroyAudioStream(stream_);
    SDL_free(bytes_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  explicit Sound(bool loop) : loop_(loop) {}

  bool Play(const fs::path& wav) {
    SDL_AudioSpec format;
    if (!SDL_LoadWAV(wav.c_str(), &format, &bytes_, &length_)) {
      QOR_LOG_WARN("VN music: {} could not be read ({})", wav.native(), SDL_GetError());
      return false;
    }
    // The device starts paused, and the samples are loaded by now, so the callback finds them
    // complete.
    stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, FeedWav, this);
    if (!stream_) {
      QOR_LOG_WARN("VN music: no sound device ({})", SDL_GetError());
      return false;
    }
    SDL_ResumeAudioStreamDevice(stream_);
    return true;
  }

  // On SDL's audio thread.
  static void FeedWav(void* user_data, SDL_AudioStream* stream, int additional, int /*total*/) {
    // After the start only this callback touches position_, which therefore needs no lock.
    Sound& sound = *static_cast<Sound*>(user_data);
    while (additional > 0) {
      // Asked for 300 bytes at position 900 of 1000, a looping sound gives 100, returns to 0 and
      // gives 200 more.
      if (sound.position_ == sound.length_ && sound.loop_) sound.position_ = 0;
      const int count = std::min<uint32_t>(sound.length_ - sound.position_, additional);
      // The end of a sound that does not loop, or a file without samples, which would otherwise
      // spin here forever.
      if (count == 0) return;
      SDL_PutAudioStreamData(stream, sound.bytes_ + sound.position_, count);
      sound.position_ += count;
      additional -= count;
    }
  }

  const bool loop_;
  SDL_AudioStream* stream_ = nullptr;
  uint8_t* bytes_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
};

enum class Music { kOff, kPlaying, kFailed };

struct Player {
  std::unique_ptr<Sound> sound;
  // PlayWav and StopSounds leave this alone. It so stays kPlaying when another sound takes over,
  // which keeps the music from starting again.
  Music music = Music::kOff;
};

// Never destroyed: SDL may be gone by the time the program's statics are.
Player& g_player = *new Player;

bool PlayWav(const fs::path& wav, bool loop) {
  // The old sound stops even when the new file is missing.
  StopSounds();
  if (qor::IsFile(wav)) g_player.sound = Sound::Start(wav, loop);
  return g_player.sound != nullptr;
}

}  // namespace

bool PlaySoundOnce(const fs::path& wav) { return PlayWav(wav, /*loop=*/false); }

void PlayMenuMusic(const fs::path& wav, bool on) {
  if (!on) {
    // Switching off clears kFailed as well, which allows a new try at the next switch on.
    if (std::exchange(g_player.music, Music::kOff) != Music::kPlaying) return;
    StopSounds();
    QOR_LOG_INFO("VN music: the menu music stopped");
  } else if (g_player.music == Music::kOff && qor::IsFile(wav)) {
    const bool started = PlayWav(wav, /*loop=*/true);
    g_player.music = started ? Music::kPlaying : Music::kFailed;
    if (started) QOR_LOG_INFO("VN music: the menu music plays on loop (SDL)");
  }
}

void StopSounds() { g_player.sound.reset(); }

}  // namespace varnok

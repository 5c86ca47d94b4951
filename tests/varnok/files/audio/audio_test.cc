/*
 * Checks the conversion of containers to WAV files, the arithmetic that turns float samples into
 * 16-bit ones, and the player that loops menu music or plays a sound once. Converted files are
 * read back through SDL, so a mistake shared by the program's own writer and reader cannot hide.
 * Playback is judged by the raw samples that SDL's disk driver writes: DiskOutput sets the hints,
 * the test starts a sound, then Take waits, stops it and reads the file. The player's state
 * outlives a case, so the MenuMusic fixture resets it after each of its tests.
 */
#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "sample/tools/formats/sound_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "varnok/files/audio/oru_audio.h"
#include "varnok/files/audio/sound_player.h"
#include "varnok/files/audio/wav.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

struct LoadedWav {
  int channels = 0;
  int rate = 0;
  size_t frames = 0;
};

// Read by SDL, not by the program's own reader.
std::optional<LoadedWav> LoadWithSdl(const fs::path& path) {
  SDL_AudioSpec spec;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &bytes, &length)) return std::nullopt;
  // Only the format and the length are wanted, so the samples go back to SDL at once, before the
  // early return below could leak them.
  SDL_free(bytes);
  if (spec.format != SDL_AUDIO_S16LE) return std::nullopt;
  // A frame holds one 16-bit sample per channel: 280'004 bytes of stereo give 280'004 / 4 = 70'001
  // frames. The format check above is what makes the 2 right.
  return LoadedWav{spec.channels, spec.freq, length / (2u * spec.channels)};
}

TEST(Music, AContainerInOneOrTwoPartsGivesTheHeadersSampleCount) {
  for (const uint32_t channels : {1u, 2u}) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, streamed " << streamed);
      // An odd count, so a result rounded to an even block size would not match it.
      const sample::Sound sound{.channels = channels, .rate = 44100, .frames = 70'001};
      test::TempDir dir;
      const fs::path wav = dir / "music/menu.wav";
      const bool converted = streamed ? OruAudioToWav(sample::WriteStreamHeader(sound),
                                                      sample::WriteStreamBlocks(sound), wav, 0.6f)
                                      : OruAudioToWav(sample::WriteSound(sound), {}, wav, 1.0f);
      ASSERT_TRUE(converted);
      const std::optional<LoadedWav> loaded = LoadWithSdl(wav);
      ASSERT_TRUE(loaded);
      EXPECT_EQ(loaded->channels, static_cast<int>(channels));
      EXPECT_EQ(loaded->rate, 44100);
      EXPECT_EQ(loaded->frames, 70'001u);
      // The temporary file beside the target must be gone once the conversion has succeeded.
      EXPECT_FALSE(fs::exists(dir / "music/menu.wav.tmp"));
    }
  }
}

TEST(Music, ADamagedContainerWritesNothing) {
  const sample::Bytes whole = sample::WriteSound({.channels = 2, .frames = 40'000});
  test::TempDir dir;
  std::vector<sample::Bytes> damaged{sample::Bytes(whole.begin(), whole.begin() + 43),
                                     sample::Bytes(whole.begin(), whole.begin() + 44)};
  // Another codec, and three channels.
  damaged.push_back(whole);
  damaged.back()[36] = 11;
  damaged.push_back(whole);
  damaged.back()[37] = 8;
  for (size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_FALSE(OruAudioToWav(damaged[i], {}, dir / "out.wav", 1.0f)) << i;
  }
  // The four attempts share one target, so an empty folder shows that none of them left an output
  // or a temporary file.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Music, SamplesAreScaledClampedAndRoundedAndNeverMoreThanTheHeaderSays) {
  const std::vector<float> left{0.5f, 2.0f, -2.0f, 0.1f}, right{-0.5f, 0.0f, 1.0f, 0.1f};
  const std::array planes{left.data(), right.data()};
  PcmSound sound{.channels = 2, .rate = 48000};
  // Scaling comes before clamping: 2.0 x 0.6 = 1.2 is cut to 1 and gives 32767, where the other
  // order would give 19660. The negative limit is -32767, not -32768. The fourth frame lies past
  // most_frames and is dropped.
  AppendFrames(planes, 4, 0.6f, /*most_frames=*/3, sound);
  EXPECT_THAT(sound.samples, ::testing::ElementsAre(9830, -9830, 32767, 0, -32767, 19660));
  // The limit counts the frames already in the sound, not those of one call, so a second call adds
  // nothing to the three frames, which are six samples.
  AppendFrames(planes, 4, 0.6f, 3, sound);
  EXPECT_EQ(sound.samples.size(), 6u);
}

// The player is one for the process: each case leaves it switched off and silent, on the audio
// driver that the environment names.
class MenuMusic : public testing::Test {
 protected:
  // Runs even after a failed assertion. The hint is reset last, once nothing plays, so that the
  // next case does not inherit a driver chosen here.
  ~MenuMusic() override {
    PlayMenuMusic({}, false);
    StopSounds();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
};
using SoundPlayer = MenuMusic;

TEST_F(MenuMusic, WaitsForTheFileButWarnsOnceWithoutASoundDevice) {
  // No driver has this name, so opening a device fails. The override priority lets the hint win
  // over the environment variable.
  ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "none-such", SDL_HINT_OVERRIDE));
  test::TempDir dir;
  const fs::path wav = dir / "menu.wav";
  test::LogCapture log;
  // A file that is not there yet is no reason to warn, however often the frame loop asks.
  for (int frame = 0; frame < 5; ++frame) PlayMenuMusic(wav, true);
  EXPECT_EQ(log.Count("VN music"), 0);
  PcmSound sound{.channels = 1, .rate = 8000, .samples = std::vector<int16_t>(800, 100)};
  ASSERT_TRUE(qor::WriteFileAtomic(wav, SerializeWav(sound)));
  // The file now exists, so the missing device is what fails. Five calls may log it once only, or
  // the log would grow with each frame.
  for (int frame = 0; frame < 5; ++frame) PlayMenuMusic(wav, true);
  EXPECT_EQ(log.Count("VN music"), 1);
  // Switched off and on, it tries again.
  PlayMenuMusic(wav, false);
  PlayMenuMusic(wav, true);
  PlayMenuMusic(wav, true);
  // Count covers the whole capture: one warning from before the switch, and one for the two calls
  // after it.
  EXPECT_EQ(log.Count("VN music"), 2);
}

// What SDL's disk driver wrote while a sound played, as 16-bit samples from the first one that is
// not silent, once it holds at least `least_samples`.
class DiskOutput {
 public:
  // Must be constructed before the sound starts, since SDL reads these hints when it opens the
  // driver and the device.
  DiskOutput() {
    Hint(SDL_HINT_AUDIO_DRIVER, "disk");
    Hint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file_.c_str());
    // As fast as it can.
    Hint(SDL_HINT_AUDIO_DISK_TIMESCALE, "0");
  }

  std::vector<int16_t> Take(size_t least_samples) {
    // The allowance is in bytes. For 18'000 samples the wait lasts until the file holds 36'000 +
    // 65'536 = 101'536 bytes, so that up to 65'536 bytes of silence may come before the sound.
    const size_t least_bytes = 2 * least_samples + kMostSilenceBefore;
    EXPECT_TRUE(
        test::WaitUntil([&] { return fs::exists(file_) && fs::file_size(file_) >= least_bytes; }));
    SDL_AudioSpec device{};
    int frames = 0;
    // Asked before StopSounds, while the device is still in use. The file is read only after the
    // stop.
    EXPECT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, &frames));
    StopSounds();
    const std::vector<uint8_t> bytes = qor::ReadFile(file_).value_or(std::vector<uint8_t>());
    EXPECT_EQ(device.format, SDL_AUDIO_S16LE) << "the device's samples are not the sound's";
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), 2 * samples.size());
    const auto first = std::ranges::find_if(samples, [](int16_t sample) { return sample != 0; });
    return {first, samples.end()};
  }

 private:
  static constexpr size_t kMostSilenceBefore = 1 << 16;

  static void Hint(const char* name, const char* value) {
    // A fatal assertion needs a function that returns void, and it leaves only this helper, not
    // the constructor that called it.
    ASSERT_TRUE(SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE));
  }

  test::TempDir dir_;
  // Declared after dir_, because its initial value is built from it.
  fs::path file_ = dir_ / "played.raw";
};

// Two channels of a ramp whose samples are all distinct and none silent.
PcmSound Ramp(const fs::path& wav) {
  PcmSound sound{.channels = 2, .rate = 48000};
  // Gives 1, -1, 2, -2 up to 3000, -3000, which is 6000 samples. Take drops leading zeros, so a
  // first sample of 1 makes index 0 of its result the start of the sound.
  for (int16_t i = 1; i <= 3000; ++i) sound.samples.insert(sound.samples.end(), {i, int16_t(-i)});
  EXPECT_TRUE(qor::WriteFileAtomic(wav, SerializeWav(sound)));
  return sound;
}

TEST_F(SoundPlayer, LoopedMusicRepeatsTheFileAndASoundOnceEnds) {
  test::TempDir dir;
  const PcmSound sound = Ramp(dir / "ramp.wav");
  const size_t length = sound.samples.size();
  {
    DiskOutput output;
    PlayMenuMusic(dir / "ramp.wav", true);
    const std::vector<int16_t> played = output.Take(3 * length);
    ASSERT_GE(played.size(), 3 * length);
    // Sample 6000 must be the ramp's first again, so a gap, a repeat or a lost sample at the seam
    // fails at its index.
    for (size_t i = 0; i < 3 * length; ++i) {
      ASSERT_EQ(played[i], sound.samples[i % length]) << i;
    }
    // Without this the music could still be wanted while the next block records, and would mix
    // with the single sound.
    PlayMenuMusic(dir / "ramp.wav", false);
  }
  {
    DiskOutput output;
    ASSERT_TRUE(PlaySoundOnce(dir / "ramp.wav"));
    const std::vector<int16_t> played = output.Take(3 * length);
    ASSERT_GE(played.size(), 3 * length);
    EXPECT_TRUE(std::equal(sound.samples.begin(), sound.samples.end(), played.begin()));
    EXPECT_TRUE(
        std::all_of(played.begin() + length, played.end(), [](int16_t s) { return s == 0; }));
  }
}

}  // namespace
}  // namespace varnok

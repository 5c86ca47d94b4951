#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "sample/tools/formats/sound_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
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
  SDL_free(bytes);
  if (spec.format != SDL_AUDIO_S16LE) return std::nullopt;
  return LoadedWav{spec.channels, spec.freq, length / (2u * spec.channels)};
}

TEST(Music, AContainerInOneOrTwoPartsGivesTheHeadersSampleCount) {
  for (const uint32_t channels : {1u, 2u}) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, streamed " << streamed);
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
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Music, SamplesAreScaledClampedAndRoundedAndNeverMoreThanTheHeaderSays) {
  const std::vector<float> left{0.5f, 2.0f, -2.0f, 0.1f}, right{-0.5f, 0.0f, 1.0f, 0.1f};
  const std::array planes{left.data(), right.data()};
  PcmSound sound{.channels = 2, .rate = 48000};
  AppendFrames(planes, 4, 0.6f, /*most_frames=*/3, sound);
  EXPECT_THAT(sound.samples, ::testing::ElementsAre(9830, -9830, 32767, 0, -32767, 19660));
  AppendFrames(planes, 4, 0.6f, 3, sound);
  EXPECT_EQ(sound.samples.size(), 6u);
}

TEST(MenuMusic, WaitsForTheFileButWarnsOnceWithoutASoundDevice) {
  ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "none-such", SDL_HINT_OVERRIDE));
  test::TempDir dir;
  const fs::path wav = dir / "menu.wav";
  test::LogCapture log;
  for (int frame = 0; frame < 5; ++frame) PlayMenuMusic(wav, true);
  EXPECT_EQ(log.Count("VN music"), 0);
  PcmSound sound{.channels = 1, .rate = 8000, .samples = std::vector<int16_t>(800, 100)};
  ASSERT_TRUE(qor::WriteFileAtomic(wav, SerializeWav(sound)));
  for (int frame = 0; frame < 5; ++frame) PlayMenuMusic(wav, true);
  EXPECT_EQ(log.Count("VN music"), 1);
  // Switched off and on, it tries again.
  PlayMenuMusic(wav, false);
  PlayMenuMusic(wav, true);
  PlayMenuMusic(wav, true);
  EXPECT_EQ(log.Count("VN music"), 2);
}

}  // namespace
}  // namespace varnok

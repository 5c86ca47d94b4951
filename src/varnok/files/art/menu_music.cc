/*
 * Converts the menu music to a WAV file. Its header and its sound blocks lie in two different
 * archives, and OruAudioToWav needs both.
 */
#include "qor/logging/log.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/audio/oru_audio.h"
#include "varnok/files/formats/archive.h"
#include "varnok/files/stopwatch.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

constexpr float kVolume = 0.6f;

// Each entry is a copy, so that only one archive is in memory at a time.
bool ConvertMenuMusic(const fs::path& game_dir, const fs::path& file) {
  std::vector<uint8_t> header, blocks;
  // Stops at the first step that fails, so the streaming archive is not opened when the header is
  // missing. An entry that is found but empty counts as a failure too.
  return ReadPlbkEntry(GameDataPath(game_dir, kMainMenuArchive),
                       "Sound/Beach_Music/BMUS_Menu_001_Wave.res", header) &&
         ReadPlbkEntry(GameDataPath(game_dir, "streaming_sounds-00.plbk"),
                       "Sound/Beach_Music/BMUS_Menu_001_WaveDataSns_1.res", blocks) &&
         !header.empty() && !blocks.empty() && OruAudioToWav(header, blocks, file, kVolume);
}

}  // namespace

// A failure is only logged, and the step is queued again on a later run if there is no file.
void MakeMenuMusic(const fs::path& game_dir, const fs::path& file) {
  const Stopwatch stopwatch;
  if (ConvertMenuMusic(game_dir, file)) {
    QOR_LOG_INFO("VN game art: the menu music in {} ms", stopwatch.milliseconds());
  } else {
    QOR_LOG_WARN("VN game art: no menu music made");
  }
}

}  // namespace varnok::art

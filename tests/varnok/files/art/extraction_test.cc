/*
 * Runs the extraction of the game's art against the sample game beside the test binaries and
 * judges it by the files it leaves in a temporary folder. ExtractGameArtNow reports whether it had
 * anything to make, so the tests call it repeatedly on one output folder, and the order of calls
 * matters. The second test works on a linked copy of the game, from which a file can be missing
 * without touching the sample itself.
 */
#include "varnok/files/art/extraction.h"

#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "prismark/scene/plant_file/plant_file.h"
#include "qor/base/file.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/formats/picture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

const fs::path& SampleGame() {
  static const fs::path game = fs::path(test::BinaryDir()) / "../game";
  return game;
}

// A copy of the sample game made of links, without the files named.
void LinkGame(const fs::path& copy, const std::vector<fs::path>& left_out) {
  for (const auto& entry : fs::recursive_directory_iterator(SampleGame())) {
    const fs::path relative = fs::relative(entry.path(), SampleGame());
    // Folders are skipped here and made only as parents of linked files, so a folder whose files
    // are all left out does not exist in the copy. Names in left_out must be relative to the
    // game's root to match.
    if (!entry.is_regular_file() || std::ranges::count(left_out, relative)) continue;
    fs::create_directories((copy / relative).parent_path());
    fs::create_symlink(entry.path(), copy / relative);
  }
}

// Frames and rate, as SDL reads the file.
std::pair<size_t, int> WavFrames(const fs::path& path) {
  SDL_AudioSpec spec;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  // A missing or unreadable file counts as no frames, which fails the callers' checks.
  if (!SDL_LoadWAV(path.c_str(), &spec, &bytes, &length)) return {0, 0};
  SDL_free(bytes);
  // Counts two bytes a sample, so it holds for 16-bit sound only: 192,000 bytes of stereo are
  // 48,000 frames.
  return {length / (2u * spec.channels), spec.freq};
}

constexpr const char* kPictures[] = {
    "maps/wake.png",
    "maps/iwo.png",
    "maps/guadalcanal.png",
    "maps/coral.png",
    "minimap/wake_island_s.png",
    "minimap/iwo_jima_s.png",
    "minimap/guadal_canal.png",
    "minimap/coral_sea.png",
    "minimap/icons-1.png",
    "startup/esrb.png",
    "startup/card1.png",
    "startup/card5.png",
    "startup/zarn.png",
    "menu/paper.png",
};

TEST(Extraction, MakesEveryOutputOnceAndRemakesOnlyWhatIsGone) {
  test::TempDir cache;
  const fs::path out = cache / "extracted";
  ASSERT_TRUE(ExtractGameArtNow(SampleGame(), out));
  for (const char* name : kPictures) {
    const auto picture = ReadPicture(out / name);
    EXPECT_TRUE(picture && picture->width > 0 && picture->height > 0) << name;
  }
  EXPECT_TRUE(qor::IsFile(out / "menu/ready.txt"));
  // Twelve kinds of 512 x 512 pixels at four bytes each take 12,582,912 bytes, which leaves 208
  // for everything else in the file.
  EXPECT_EQ(qor::FileSize(out / kPlantFileName).value_or(0), 12'583'120u);
  // The sample game has every vegetation texture, so no kind stands in for another.
  const auto plants = prismark::PlantFile::Parse(
      qor::ReadFile(out / kPlantFileName).value_or(std::vector<uint8_t>()));
  ASSERT_TRUE(plants);
  ASSERT_EQ(plants->kinds.size(), 12u);
  for (size_t kind = 1; kind < plants->kinds.size(); ++kind) {
    for (size_t other = 0; other < kind; ++other) {
      EXPECT_TRUE(plants->kinds[kind].pixels != plants->kinds[other].pixels)
          << "kind " << kind << " is a copy of kind " << other;
    }
  }
  const auto [logo_frames, logo_rate] = WavFrames(out / "startup/logos.wav");
  EXPECT_GT(logo_frames, 0u);
  EXPECT_EQ(WavFrames(out / "startup/intro.wav"),
            (std::pair<size_t, int>{logo_frames + 87744, 48000}));
  EXPECT_GT(WavFrames(out / "music/menu.wav").first, 0u);

  EXPECT_FALSE(ExtractGameArtNow(SampleGame(), out));
  // Taken before the next run, so that an unchanged time proves the picture was left alone while
  // its neighbour was remade.
  const auto written = fs::last_write_time(out / "maps/iwo.png");
  fs::remove(out / "maps/wake.png");
  EXPECT_TRUE(ExtractGameArtNow(SampleGame(), out));
  EXPECT_TRUE(qor::IsFile(out / "maps/wake.png"));
  EXPECT_EQ(fs::last_write_time(out / "maps/iwo.png"), written);
  EXPECT_FALSE(ExtractGameArtNow(SampleGame(), out));
}

TEST(Extraction, ARunWithoutTheMenuArchiveIsRepeatedOnceItIsThere) {
  test::TempDir dir;
  const fs::path menu = "dist/xenon/menu/main/mainmenu-00.plbk";
  LinkGame(dir / "game", {menu});
  const fs::path out = dir / "cache/extracted";
  ExtractGameArtNow(dir / "game", out);
  EXPECT_FALSE(qor::IsFile(out / "menu/ready.txt"));
  // LinkGame made this folder only if another file in it was linked.
  fs::create_directories((dir / "game" / menu).parent_path());
  fs::create_symlink(SampleGame() / menu, dir / "game" / menu);
  EXPECT_TRUE(ExtractGameArtNow(dir / "game", out));
  EXPECT_TRUE(qor::IsFile(out / "menu/ready.txt"));
  EXPECT_TRUE(qor::IsFile(out / "menu/paper.png"));
}

}  // namespace
}  // namespace varnok

/*
 * Packs four startup cards of one size and a smaller second card into an archive, runs
 * ExtractStartupArt with a studio picture from outside the game, and tells by the width of each
 * written picture which source it came from.
 */
#include <gmock/gmock.h>

#include "sample/tools/formats/archive_writer.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/formats/picture.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

// A pale card with a dark mark that lies elsewhere on each.
sample::Image Card(uint32_t width, uint32_t height, uint32_t number) {
  return sample::Image::Paint(width, height, [&](uint32_t x, uint32_t y) {
    // The mark is an 8 x 8 square on the diagonal: card 2 has it at columns and rows 16 to 23,
    // which still fits the 32 x 24 card.
    const bool mark = x / 8 == number && y / 8 == number;
    return mark ? sample::Vec4{0.1f, 0.1f, 0.1f, 1} : sample::Vec4{0.9f, 0.85f, 0.8f, 1};
  });
}

TEST(StartupCards, ACardOfAnotherSizeIsWrittenButLeftOutOfThePaper) {
  test::TempDir dir;
  std::vector<sample::NamedFile> entries;
  for (uint32_t number = 1; number <= 4; ++number) {
    entries.push_back({fmt::format("StartupSplash/Islands_Splash{}.res", number),
                       sample::WriteTexture(Card(64, 48, number), sample::ResourceFormat::kArgb)});
  }
  // Shares its file name with an earlier entry but lies in another folder and comes last; a width
  // of 32 below shows that this one became card2.png.
  entries.push_back({"Late/StartupSplash/Islands_Splash2.res",
                     sample::WriteTexture(Card(32, 24, 2), sample::ResourceFormat::kArgb)});
  dir.Write("game/dist/xenon/build_overlay-00.plbk", sample::WriteArchive(entries));
  const fs::path studio = dir / "zarn_studios.png";
  ASSERT_TRUE(WritePicture(Picture::Blank(40, 20), studio, Channels::kRgba));

  const Folders folders{dir / "game", dir / "extracted"};
  ExtractStartupArt(folders, studio);
  const auto late_card = ReadPicture(folders.output / "startup/card2.png");
  ASSERT_TRUE(late_card);
  EXPECT_EQ(late_card->width, 32);
  const auto studio_card = ReadPicture(folders.output / "startup/zarn.png");
  ASSERT_TRUE(studio_card);
  EXPECT_EQ(studio_card->width, 40);
}

}  // namespace
}  // namespace varnok::art

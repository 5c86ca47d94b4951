/*
 * Plants one sprite with a known pattern in a crosshair atlas, packs it into a game archive, and
 * compares what ExtractMenuArt writes with the planted pixels. The atlas comes with four sprite
 * records that differ only in their key, of which just the plain one may yield a picture. The list
 * of files at the end shows that the other keys wrote nothing under the output's parent folder.
 */
#include <gmock/gmock.h>

#include "sample/tools/formats/archive_writer.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/formats/picture.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAtlasWidth = 64, kAtlasHeight = 32;
// The planted sprite: columns 8 to 23 and rows 4 to 11, with a pattern of its own.
constexpr int kLeft = 8, kTop = 4, kWidth = 16, kHeight = 8;

bool InSprite(uint32_t x, uint32_t y) {
  return x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight;
}

// Red grows by column, green by row and blue alternates, so a shift by even one pixel shows. Texel
// (9, 4) has red 1/16, green 0 and blue 1, which is written as 16, 0, 255.
sample::Vec4 Texel(uint32_t x, uint32_t y) {
  if (!InSprite(x, y)) return {0, 0, 0, 0};
  return {(x - kLeft) / 16.0f, (y - kTop) / 8.0f, (x + y) % 2 ? 1.0f : 0.0f, 1};
}

// The bounds are fractions of the atlas: columns 4 to 27 and rows 2 to 13, a 24 x 12 area that
// leaves four clear columns and two clear rows on each side of the 16 x 8 sprite.
sample::Instance Sprite(const std::string& key) {
  // Wider than the pixels, which trimming takes away.
  return {"UI.UITextureAtlasInfo",
          {{"TextureFile", key},
           {"MinU", 4.0f / kAtlasWidth},
           {"MaxU", 28.0f / kAtlasWidth},
           {"MinV", 2.0f / kAtlasHeight},
           {"MaxV", 14.0f / kAtlasHeight}}};
}

TEST(MenuArt, CrosshairsAreTheirPlantedPixelsAndKeysNeverLeaveTheFolder) {
  test::TempDir dir;
  const std::string atlas = "Menu/HUD_Crosshair_Textures_Xenon/";
  const auto texture = sample::Image::Paint(kAtlasWidth, kAtlasHeight, Texel);
  dir.Write(
      "game/dist/xenon/menu/hud/hud_multiplayer_cq-00.plbk",
      sample::WriteArchive(
          {{atlas + "Atlas0.res", sample::WriteTexture(texture, sample::ResourceFormat::kArgb)},
           {atlas + "Atlas_Meta.dbx", sample::WriteDocument({Sprite("7"), Sprite("../../../7"),
                                                             Sprite("a/7"), Sprite("a\\7")})}}));
  const Folders folders{dir / "game", dir / "out/extracted"};
  // Through it the key with ".." would lead out of the menu's folder.
  fs::create_directories(folders.output / "menu/xhair_..");
  ExtractMenuArt(folders);

  const auto sprite = ReadPicture(folders.output / "menu/xhair_7.png");
  ASSERT_TRUE(sprite);
  ASSERT_EQ(std::pair(sprite->width, sprite->height), std::pair(kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const sample::Vec4 planted = Texel(x + kLeft, y + kTop);
      const uint8_t* written = sprite->At(x, y);
      EXPECT_EQ(written[0], std::lround(planted.x * 255)) << x << ", " << y;
      EXPECT_EQ(written[1], std::lround(planted.y * 255)) << x << ", " << y;
      EXPECT_EQ(written[2], std::lround(planted.z * 255)) << x << ", " << y;
      EXPECT_EQ(written[3], 255);
    }
  }
  std::vector<fs::path> written;
  // Starts a level above the output folder, so that a picture written beside it is found too.
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
    if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), dir / "out"));
  }
  // The match is exact but for order, since a folder walk promises none; one extra file fails it.
  EXPECT_THAT(written, testing::UnorderedElementsAre("extracted/menu/xhair_atlas.png",
                                                     "extracted/menu/xhair_7.png"));
}

}  // namespace
}  // namespace varnok::art

/*
 * Tests the export of menu textures as PNG files with a manifest that names each by the renderer's
 * key. The fixture plants two archives in a temporary game folder, in which one texture qualifies
 * and the others each miss some condition. The cases run ExportUiTextures and then compare the
 * manifest, the picture and the log, first for a plain export and then for targets that cannot be
 * written.
 */
#include "varnok/files/hd_export/hd_export.h"

#include <gmock/gmock.h>
#include <xxhash.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "sample/tools/formats/archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/formats/picture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using sample::ResourceFormat;
using testing::ElementsAre;

sample::Bytes Texture(uint32_t width, uint32_t height, float shade, ResourceFormat format) {
  return sample::WriteTexture(sample::Image::Paint(width, height,
                                                   [&](uint32_t x, uint32_t y) {
                                                     // The shade goes into red, so textures with
                                                     // different shades have different texels and
                                                     // different keys. The ramp repeats every 16 pixels
                                                     // along both axes.
                                                     const float ramp = (x + y) % 16 / 16.0f;
                                                     return sample::Vec4{shade, ramp, 0.5f, 1};
                                                   }),
                              format);
}

// The renderer hashes the tiled top level as it lies in memory: 8192 bytes for a 128 x 64 DXT1
// texture, whose 32 x 16 blocks fill a tile of 32 x 32 blocks.
uint64_t RendererKey(const sample::Bytes& resource) {
  constexpr uint64_t kDxt1 = 18, kWidth = 128, kHeight = 64;
  // Skips the 92-byte header and hashes 32 x 32 blocks of 8 bytes, the padding of the tile
  // included. The shifts bind tighter than the exclusive or: the format lands in the top byte, the
  // width from bit 32 and the height from bit 16.
  return XXH3_64bits(resource.data() + 92, 8192) ^ kDxt1 << 56 ^ kWidth << 32 ^ kHeight << 16;
}

std::vector<std::string> ManifestLines(const fs::path& folder) {
  const auto text = qor::ReadTextFile(folder / "manifest.tsv").value_or("");
  std::vector<std::string> lines;
  // A file that ends in a newline yields one empty last line, which the expected lists below
  // include.
  for (const std::string_view line : qor::Split(text, '\n')) lines.emplace_back(line);
  return lines;
}

class HdExport : public testing::Test {
 protected:
  HdExport() {
    const sample::Bytes shown = Texture(128, 64, 0.2f, ResourceFormat::kDxt1);
    // Padded to 16 lower-case digits, as the manifest and the file names have it.
    key_ = fmt::format("{:016x}", RendererKey(shown));
    // A game kept below a folder named like the voices' is still exported.
    game_ = dir_ / "Vo/game";
    // Only Shown is expected in the export. Again has the same texels and so the same key, and the
    // first name wins. The rest differ from Shown in letter case, name, size, format or folder,
    // and each has its own shade, so none can be missing merely as a duplicate.
    Plant("dist/xenon/menu/menu-00.plbk",
          {{"Menu/Shown.res", shown},
           {"Menu/Again.res", shown},
           {"menu/upper.RES", Texture(128, 64, 0.3f, ResourceFormat::kDxt1)},
           {"Menu/HudFont.res", Texture(128, 64, 0.4f, ResourceFormat::kDxt1)},
           {"Menu/Small.res", Texture(64, 64, 0.5f, ResourceFormat::kDxt1)},
           {"Menu/Alpha.res", Texture(128, 128, 0.6f, ResourceFormat::kAlpha)},
           {"Levels/Sky.res", Texture(128, 64, 0.7f, ResourceFormat::kDxt1)}});
    Plant("dist/xenon/sound/VO/voices-00.plbk",
          {{"Menu/Voice.res", Texture(128, 64, 0.8f, ResourceFormat::kDxt1)}});
  }

  void Plant(const fs::path& archive, const std::vector<sample::NamedFile>& entries) {
    // The folder written here must stay the same as game_, which is what the tests export.
    dir_.Write("Vo/game" / archive, sample::WriteArchive(entries));
  }

  test::TempDir dir_;
  fs::path game_;
  std::string key_;
};

TEST_F(HdExport, WritesEachMenuTextureOnceUnderTheRenderersKey) {
  const fs::path out = dir_ / "export";
  test::LogCapture log;
  ExportUiTextures(game_, out);
  EXPECT_THAT(ManifestLines(out),
              ElementsAre("key\tguest_format\twidth\theight\tres_format\tpng\tname",
                          key_ + "\t18\t128\t64\t0\t" + key_ + ".png\tMenu/Shown.res", ""));
  const auto picture = ReadPicture(out / (key_ + ".png"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(128, 64));
  EXPECT_TRUE(log.Has("VN HD export: 1 menu and HUD pictures written to"));
}

TEST_F(HdExport, OnlyPicturesReallyWrittenAreListedAndAMissingFolderIsReported) {
  const fs::path out = dir_ / "export";
  // A folder with the PNG's name makes writing that picture fail while the manifest can still be
  // written.
  fs::create_directories(out / (key_ + ".png"));
  test::LogCapture log;
  ExportUiTextures(game_, out);
  EXPECT_THAT(ManifestLines(out),
              ElementsAre("key\tguest_format\twidth\theight\tres_format\tpng\tname", ""));
  EXPECT_TRUE(log.Has("VN HD export: 0 menu and HUD pictures written to"));

  // The parent is a regular file, so the export folder cannot be created.
  const fs::path blocked = dir_.Write("file", "not a folder") / "export";
  ExportUiTextures(game_, blocked);
  EXPECT_TRUE(log.Has("VN HD export: could not make"));
  // The path is part of the text because the first export has already logged a line with 0
  // pictures.
  EXPECT_FALSE(log.Has("VN HD export: 0 menu and HUD pictures written to " + blocked.native()));
}

}  // namespace
}  // namespace varnok

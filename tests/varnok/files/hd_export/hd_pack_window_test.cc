// The way an artist goes: the real program exports the game's menu pictures with their keys, a
// pack is built from that export alone, and the next start draws the pack's picture in place of
// the game's on the screen.
#include <gmock/gmock.h>

#include "prismark/draw/hd/hd_pack.h"
#include "qor/base/binary_writer.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/title_window/title_window.h"
#include "varnok/files/formats/picture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Renderer;
using test::TitleWindow;

constexpr std::string_view kMainNavPicture = "Menu/Images/MainNav/MP_AnyPic.res";
constexpr uint32_t kHdScale = 2;

// Where the title draws that picture on its 1280 x 720 screen.
constexpr double kBoxX = 776, kBoxY = 170, kBoxWidth = 384, kBoxHeight = 192;

// One row of the exported manifest: the renderer's key, the size of the game's texture and the
// full path of its PNG.
struct ManifestLine {
  uint64_t key = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  fs::path png;
};

std::optional<ManifestLine> FindInManifest(const fs::path& folder, std::string_view name) {
  const std::string text = qor::ReadTextFile(folder / "manifest.tsv").value_or("");
  for (const std::string_view line : qor::Split(text, '\n')) {
    const std::vector<std::string_view> fields = qor::Split(line, '\t');
    // The name is compared before any number is read. The heading also has seven fields, and
    // std::stoull would throw on its word key.
    if (fields.size() != 7 || fields[6] != name) continue;
    return ManifestLine{std::stoull(std::string(fields[0]), nullptr, 16),
                        static_cast<uint32_t>(std::stoul(std::string(fields[2]))),
                        static_cast<uint32_t>(std::stoul(std::string(fields[3]))),
                        folder / fields[5]};
  }
  return std::nullopt;
}

// The exported picture at twice its size with its colours turned over, as B, G, R, A texels.
Picture HdPicture(const Picture& exported) {
  // Each exported pixel becomes a block of 2 x 2. The colours are inverted so that the pack's
  // picture cannot be taken for the game's.
  Picture hd = Picture::Blank(kHdScale * exported.width, kHdScale * exported.height);
  for (int y = 0; y < hd.height; ++y) {
    for (int x = 0; x < hd.width; ++x) {
      const uint8_t* from = exported.At(x / kHdScale, y / kHdScale);
      uint8_t* to = hd.At(x, y);
      // Red 10 is stored as 245 in byte 2, where a B, G, R, A texel keeps its red. Alpha is not
      // copied and stays as Blank made it.
      for (int c = 0; c < 3; ++c) to[2 - c] = 255 - from[c];
    }
  }
  return hd;
}

std::vector<uint8_t> WritePack(const ManifestLine& line, const Picture& hd) {
  // The sizes must match what is written below: an entry is 8 bytes of key, eight words and two
  // 8-byte numbers, 8 + 32 + 16 = 56. The header's three words take 12 of its 16 bytes and leave 4
  // for the magic.
  constexpr uint32_t kHeaderSize = 16, kEntrySize = 56, kLevels = 1;
  qor::BinaryWriter out(std::endian::little);
  out.Text(prismark::HdPack::kMagic);
  for (const uint32_t word : {prismark::HdPack::kVersion, 1u, 0u}) out.U32(word);
  out.U64(line.key);
  for (const uint32_t word : {0u, line.width, line.height, uint32_t(hd.width), uint32_t(hd.height),
                              kLevels, uint32_t(prismark::HdPack::Kind::kUncompressed), 0u}) {
    out.U32(word);
  }
  // The pixels follow the only entry directly, at byte 16 + 56 = 72 of the file.
  out.U64(kHeaderSize + kEntrySize);
  out.U64(hd.pixels.size());
  out.Bytes(hd.pixels);
  return out.Take();
}

// The colour of a texel's middle, and where the title draws it in a window of that size.
struct Probe {
  uint32_t x, y;
  uint32_t exported;
};

std::vector<Probe> Probes(const Picture& exported, uint32_t window_width, uint32_t window_height) {
  std::vector<Probe> probes;
  for (const double u : {0.17, 0.5, 0.83}) {
    for (const double v : {0.2, 0.5, 0.8}) {
      // Aims at the middle of a texel, where filtering mixes in the least of its neighbours. For u
      // = 0.17 and a width of 128 the texel is 21, and its middle lies at 776 + 21.5 x 3 = 840.5,
      // so pixel 840 in a window 1280 wide.
      const int texel_x = u * exported.width, texel_y = v * exported.height;
      const double centre_u = (texel_x + 0.5) / exported.width;
      const double centre_v = (texel_y + 0.5) / exported.height;
      const uint8_t* rgba = exported.At(texel_x, texel_y);
      probes.push_back(
          {static_cast<uint32_t>((kBoxX + centre_u * kBoxWidth) * window_width / 1280),
           static_cast<uint32_t>((kBoxY + centre_v * kBoxHeight) * window_height / 720),
           uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2]});
    }
  }
  return probes;
}

bool ShowsEverywhere(const test::Picture& shot, const std::vector<Probe>& probes, bool turned) {
  constexpr int kTolerance = 20;
  return std::ranges::all_of(probes, [&](const Probe& probe) {
    // Flipping the 24 colour bits equals 255 minus each channel, which is how HdPicture inverts.
    // The probes must have been made for the size of this shot.
    return test::IsNear(shot.At(probe.x, probe.y),
                        turned ? probe.exported ^ 0xFFFFFF : probe.exported, kTolerance);
  });
}

TEST(HdPackWindow, APackBuiltFromTheExportReplacesTheMenuPictureOnTheScreen) {
  const test::TempDir folder;
  const fs::path exported_dir = folder.path() / "export";
  // These outlive the first program: the pack is built from the manifest line and the picture, and
  // the last check compares both shots.
  std::optional<ManifestLine> line;
  Picture exported;
  test::Picture game_shot;
  {
    TitleWindow game(Renderer::kNative, "", test::kPlainPicture,
                     {"VN_HD_EXPORT_UI=" + exported_dir.native()});
    ASSERT_TRUE(game.program().WaitFor("sample: menu picture " + std::string(kMainNavPicture)));
    // The manifest is read only after this message, which reports the export as written.
    ASSERT_TRUE(game.program().WaitFor("menu and HUD pictures written to"));
    line = FindInManifest(exported_dir, kMainNavPicture);
    ASSERT_TRUE(line) << "the export lists the picture that the title draws";
    EXPECT_EQ(line->width, 128u);
    EXPECT_EQ(line->height, 64u);
    const std::optional<Picture> png = ReadPicture(line->png);
    ASSERT_TRUE(png);
    exported = *png;
    std::vector<Probe> probes;
    game_shot = game.WaitForPicture("hd_pack_off", [&](const test::Picture& shot) {
      // Worked out anew for each shot, because the positions depend on the size of the window.
      probes = Probes(exported, shot.width, shot.height);
      return ShowsEverywhere(shot, probes, /*turned=*/false);
    });
    ASSERT_TRUE(ShowsEverywhere(game_shot, probes, false)) << "the game's own picture is drawn";
  }

  const fs::path pack = folder.Write("ui.vnhd", WritePack(*line, HdPicture(exported)));
  // The second start does not export. It gets the same plain settings, plus the switch for HD
  // textures and the path of the pack, so that the pack is the intended difference between the
  // shots.
  TitleWindow hd(Renderer::kNative, "",
                 fmt::format("{}cvar.prismark_hd_textures = true\ncvar.prismark_hd_pack = {}\n",
                             test::kPlainPicture, pack.native()),
                 {"PMX_HD_LOG=1"});
  std::vector<Probe> probes;
  const test::Picture hd_shot = hd.WaitForPicture("hd_pack_on", [&](const test::Picture& shot) {
    probes = Probes(exported, shot.width, shot.height);
    return ShowsEverywhere(shot, probes, /*turned=*/true);
  });
  EXPECT_TRUE(ShowsEverywhere(hd_shot, probes, true)) << "the pack's picture is drawn";
  // The picture alone could not show which size was drawn; the log confirms 256x128 under the key
  // from the manifest, here in upper case.
  EXPECT_TRUE(hd.program().WaitFor(
      fmt::format("[prismark] HD texture {:016X}: 256x128 for the game's 128x64", line->key)));
  // Only the picture changes: the heading and the rest of the page stay as they were.
  int differing = 0, outside = 0;
  // Looks at every third pixel in both directions. The same x and y index both shots, so the
  // windows must be of equal size.
  for (uint32_t y = 0; y < hd_shot.height; y += 3) {
    for (uint32_t x = 0; x < hd_shot.width; x += 3) {
      const double sx = x * 1280.0 / hd_shot.width, sy = y * 720.0 / hd_shot.height;
      // The picture's box is left out with a margin of 2 title pixels, since filtering can blur
      // its edge outwards.
      if (sx >= kBoxX - 2 && sx < kBoxX + kBoxWidth + 2 && sy >= kBoxY - 2 &&
          sy < kBoxY + kBoxHeight + 2) {
        continue;
      }
      ++outside;
      differing += !test::IsNear(hd_shot.At(x, y), game_shot.At(x, y), 6);
    }
  }
  // Allows a few stray pixels, fewer than one in 500. At 1280 x 720 there are 93'900 samples
  // outside the box, so at most 186 may differ.
  EXPECT_LT(differing, outside / 500);
}

}  // namespace
}  // namespace varnok

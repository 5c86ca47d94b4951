/*
 * Drives the game fonts from a made-up game archive through their cache files to the screen.
 * Python scripts write the archive into a temporary folder, the preparation turns what it can read
 * into one cache file a font, and the drawing calls then load those files by name. The fixture's
 * cases follow that path: the bytes of a cache file and its repair, a font that appears while
 * frames already run, and the older calls without a name. The last case skips the archive and
 * encodes its cache files itself, to pin how a glyph's size is derived.
 */
#include <gmock/gmock.h>

#include "tests/support/log_capture.h"
#include "tests/support/python.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/game_font/font_cache.h"
#include "varnok/kit/game_font/paper_noise.h"
#include "varnok/kit/game_font/vn_font.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

// Every glyph is the same 10 x 20 block of a sheet of 96 x 40, which is otherwise a faint pattern.
constexpr char kSheet[] = R"(
import struct
W, H = 96, 40
sheet = bytes(255 if 3 <= x < 13 and 3 <= y < 23 else (x + 7 * y) % 50 for y in range(H) for x in range(W))
)";

// Three of these fonts can be prepared: normal_large, whose texture follows a 64-byte block,
// headline_large, and headline_medium with only 96 * 40 = 3840 bytes of texels. Four have one
// fault each: 60 glyphs instead of 61, another texture kind, a width of 4097, and metadata cut by
// nine bytes. The eighth font, headnumbers, is absent.
constexpr char kWriteGame[] = R"(
import os
from game_formats import *
def texture(kind=10, width=W, size=8192):
    tiled = bytearray(8192)
    for y in range(H):
        for x in range(W):
            m = (y >> 5) * ((W + 31) >> 5) + (x >> 5)
            tiled[((m & ~3) << 10) + ((m & 3) << 9) + ((y & 16) << 7) + ((y & 8) << 5)
                  + ((((x >> 3) + ((y & 8) >> 2)) & 3) << 6) + ((y & 4) << 3) + ((y & 1) << 4)
                  + ((y & 2) << 2) + (x & 7)] = sheet[y * W + x]
    return struct.pack('>8xI4xII68x', kind, width, H) + tiled[:size]
def glyphs(count=61):
    return document([('UI.UIFontGlyph', dict(Glyph=code, Width=10, Rows=20, YOffset=5, Advance=12))
                     for code in range(86 - count, 86)]
                    + [('UI.UIFontGlyphKerning', dict(First=65, Second=66, Kerning=-2))])
fonts = dict(normal_large=(glyphs(), b'RES'.ljust(64) + texture()), headline_large=(glyphs(), texture()),
             headline_medium=(glyphs(), texture(size=W * H)), normal_medium=(glyphs(60), texture()),
             list_header=(glyphs(), texture(kind=11)), list_item=(glyphs(), texture(width=4097)),
             normal_small=(glyphs()[:-9], texture()))
os.makedirs(sys.argv[1] + '/dist/xenon')
open(sys.argv[1] + '/dist/xenon/build_overlay-00.plbk', 'wb').write(archive([
    (f'Output/xenon/Fonts/us/{name}_{ending}', content) for name, pair in fonts.items()
    for ending, content in zip(('meta.dbx', 'texture.res'), pair)]))
)";

class GameFonts : public testing::Test {
 protected:
  GameFonts() { test::RunPython(std::string(kSheet) + kWriteGame, {dir_.path()}); }

  // One folder serves as both the game's and the cache's.
  void Prepare() { VnFontPrepare(dir_.path(), dir_.path()); }

  test::TempDir dir_;
  test::LogCapture log_;
};

TEST_F(GameFonts, AreCachedExactlyAndRebuiltWhenTheirFileIsRefused) {
  Prepare();
  EXPECT_TRUE(log_.Has("3 of 8 prepared from the game's atlases (0 already there)"));
  EXPECT_EQ(log_.Count("could not be read from the game"), 5);
  // The layout is a header of 20 bytes, 36 bytes for each of the 62 glyphs, the count of kerning
  // pairs, the pairs, and the sheet row by row without its tiling. The archive gives 61 glyphs,
  // codes 25 to 85; the entry for code 87 is added by the preparation.
  test::RunPython(std::string(kSheet) + R"(
file = open(sys.argv[1], 'rb').read()
assert struct.unpack_from('<4s4I', file) == (b'VNMF', 4, W, H, 62)
assert struct.unpack_from('<8if', file, 20) == (25, 3, 3, 10, 20, 0, 5, 12, 1)
assert struct.unpack_from('<8i', file, 20 + 36 * 61) == (87, 0, 37, 38, 36, 0, 10, 31)
assert file[20 + 36 * 62:] == struct.pack('<4i', 1, 65, 66, -2) + sheet)",
                  {dir_ / "vn_font_normal_large.bin"});

  // One copy lacks its last byte, the other has a 3 where the header's 4 stands. Both must be
  // replaced by exactly the earlier bytes.
  const std::string good = dir_.Read("vn_font_headline_large.bin");
  for (const std::string& bad :
       {good.substr(0, good.size() - 1), std::string(good).replace(4, 1, "\3")}) {
    dir_.Write("vn_font_headline_large.bin", bad);
    Prepare();
    EXPECT_TRUE(dir_.Read("vn_font_headline_large.bin") == good);
  }

  // The extraction prepares the fonts while any of the eight is missing or refused.
  EXPECT_FALSE(VnFontsPrepared(dir_.path()));
  // These five could not be made from the archive. A well-formed file counts, even if it holds
  // another font.
  for (const char* name :
       {"normal_medium", "list_header", "list_item", "normal_small", "headnumbers"}) {
    dir_.Write(fmt::format("vn_font_{}.bin", name), good);
  }
  EXPECT_TRUE(VnFontsPrepared(dir_.path()));
  // Forty bytes end within the first glyph: 20 of header and 20 of its 36.
  dir_.Write("vn_font_normal_small.bin", good.substr(0, 40));
  EXPECT_FALSE(VnFontsPrepared(dir_.path()));
}

TEST_F(GameFonts, AppearWhileTheMenuRunsAndDrawKerned) {
  test::DialogHarness ui;
  bool ready = false;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // Asked in each frame, so the font is first found missing and must be looked for again later.
    ready = VnFontReadyNamed("headline_large", {}, dir_.path());
    if (!ready) return;
    EXPECT_TRUE(
        VnTextNamed("headline_large", draw, {100, 100}, 40, IM_COL32(255, 0, 0, 255), "AB~C", 3));
  });
  ui.RunFrames(3);
  EXPECT_FALSE(ready);
  Prepare();
  ui.RunFor(2100ms);
  ASSERT_TRUE(ready);

  // Two pixels a unit: A at 0, B at (12 - 2) * 2 + 3, a missing character of 20 / 3 units, C at 65.
  EXPECT_EQ(VnTextWidthNamed("headline_large", "AB~C", 40, 3), 92);
  const test::Picture picture = ui.Screenshot();
  // A covers x 100 to 120, B 123 to 143 and C 165 to 185. The samples lie just inside these edges,
  // and 150 lies in the gap that the missing character leaves.
  for (const int x : {102, 117, 125, 140, 167, 182}) EXPECT_EQ(picture.At(x, 102), 0xFF0000u) << x;
  for (const int x : {99, 121, 150, 186}) EXPECT_EQ(picture.At(x, 102), 0u) << x;
  EXPECT_EQ(picture.At(110, 99) + picture.At(110, 140), 0u);
}

TEST_F(GameFonts, TheOlderCallsDrawTheirCoatsAndTiles) {
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    ASSERT_TRUE(VnFontReady(dir_.path(), dir_.path()));
    VnText(draw, {}, 42, IM_COL32_WHITE, "AB", IM_COL32_BLACK);
    EXPECT_EQ(draw->VtxBuffer.Size / 4, 2 * 7 * 6);
    // The two advances of 12 are narrowed by 0.88, the kerning of -2 is not: 19.12 units at 1.55
    // pixels.
    EXPECT_FLOAT_EQ(VnTextWidth("AB", 42), (24 * 0.88f - 2) * 1.55f);
    VnPaper(draw, {0, 0}, {1000, 100}, 1);
    // A sheet without height adds nothing to the three quads of the one before.
    VnPaper(draw, {0, 0}, {1000, 0}, 1);
    EXPECT_EQ(draw->VtxBuffer.Size / 4, 2 * 7 * 6 + 3);
  });
  ui.RunFrames();
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

TEST(GameFontCapitals, ComeFromHThenAThenTheLowestCode) {
  const test::TempDir cache;
  game_font::FontData font{.width = 4, .height = 4, .pixels = std::vector<uint8_t>(16)};
  // Codes from 100 on, so neither A (65) nor H (72) is there unless a case adds it.
  for (int code = 100; code < 161; ++code) font.glyphs[code] = {.rows = 10, .advance = 9};
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> capitals;
    float width;
  } kCases[] = {
      {"normal_small", {{'H', 40}, {'A', 20}}, 4.5f},
      {"list_header", {{'A', 20}}, 9},
      {"headnumbers", {}, 18},
  };
  for (const auto& c : kCases) {
    game_font::FontData with = font;
    // The rows of the chosen capital set the scale: with H at 40 rows, 20 pixels make half a pixel
    // a unit, and 9 units are 4.5 wide. Without both capitals, code 100 with its 10 rows gives 2
    // pixels a unit, hence 18.
    for (const auto& [code, rows] : c.capitals) with.glyphs[code] = {.rows = rows};
    cache.Write(fmt::format("vn_font_{}.bin", c.name), game_font::EncodeCache(with));
  }
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    for (const auto& c : kCases) {
      ASSERT_TRUE(VnFontReadyNamed(c.name, {}, cache.path())) << c.name;
      // One glyph of 9 units at a size of 20 pixels.
      EXPECT_FLOAT_EQ(VnTextWidthNamed(c.name, "d", 20, 0), c.width) << c.name;
    }
  });
  ui.RunFrames();
}

}  // namespace
}  // namespace varnok

/*
 * Draws the kit's pictures, text, button glyphs and decorations in real ImGui frames and checks
 * the result as pixels, vertices or returned sizes. A test of the fixture assigns a drawing
 * function, which a dialog calls in each frame, and then runs frames or takes a screenshot.
 * Expectations that need an open frame stand inside that function, the others read what the last
 * frame left behind. Time matters in some cases, since the kit remembers missing files for a
 * while, and so does the order of frames, since pictures and glyphs share one font atlas. The font
 * and style tests need no fixture and build their own harness or none.
 */
#include "varnok/kit/kit.h"

#include <gmock/gmock.h>
#include <imgui_internal.h>

#include <functional>

#include "tests/support/log_capture.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"

namespace varnok::kit {
namespace {

using namespace std::chrono_literals;

// Screenshot pixels are 0xRRGGBB, unlike ImGui's packed colours such as kWhite, so these serve
// only for pictures and screenshots.
constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kGreenish = 0x00c000, kWhiteRgb = 0xffffff;

// Runs while the harness builds its atlas. The plain and bold fonts are given here; LoadFonts
// looks for those of headings and captions itself and otherwise takes these two.
void LoadTestFonts(ImFontAtlas* atlas) {
  const std::filesystem::path folder = std::filesystem::path(kSystemFontsDir) / "truetype/dejavu";
  ImFont* plain = AddFontFile(atlas, folder / "DejaVuSans.ttf", 20);
  ImFont* bold = AddFontFile(atlas, folder / "DejaVuSans-Bold.ttf", 20);
  LoadFonts(atlas, test::BinaryDir(), plain, bold);
}

// Draws what a test asks for in every frame, over black.
class Kit : public testing::Test {
 protected:
  // The art folder is global to the kit, so it is cleared on both sides of a test: a folder set by
  // one would change the button glyphs of the next.
  Kit() { SetMenuArtDir({}); }
  ~Kit() override { SetMenuArtDir({}); }

  test::Picture Shot() { return ui_.Screenshot(); }

  // Vertices of that colour that the last frame drew.
  int VerticesOf(ImU32 colour) const {
    // A colour that was not drawn has no entry, which counts as 0.
    return vertices_.contains(colour) ? vertices_.at(colour) : 0;
  }

  test::TempDir dir_;
  // Draws nothing until a test assigns it, so that frames can run before that. What a test's
  // lambda captures by reference must outlive the last frame that it runs.
  std::function<void(ImDrawList*)> draw_ = [](ImDrawList*) {};
  test::DialogHarness ui_{1280, 720, LoadTestFonts};

 private:
  std::map<ImU32, int> vertices_;
  // Declared last because it registers with the drawer of ui_ and its callback uses draw_ and
  // vertices_: it is built after them and destroyed before them.
  test::FunctionDialog dialog_{&ui_.drawer(), [this] {
                                 ImDrawList* draw = ImGui::GetForegroundDrawList();
                                 // The foreground list may already hold vertices, so only those
                                 // that draw_ adds are counted.
                                 const int first = draw->VtxBuffer.Size;
                                 draw_(draw);
                                 vertices_.clear();
                                 for (int i = first; i < draw->VtxBuffer.Size; ++i)
                                   ++vertices_[draw->VtxBuffer[i].col];
                               }};
};

// Columns of the given colours, each `width` texels wide.
test::Picture Stripes(std::initializer_list<uint32_t> colours, uint32_t width, uint32_t height) {
  // `width` is that of one stripe: four colours at 50 give a picture 200 wide.
  test::Picture picture{static_cast<uint32_t>(colours.size()) * width, height};
  for (uint32_t y = 0; y < height; ++y) {
    for (const uint32_t colour : colours)
      picture.pixels.insert(picture.pixels.end(), width, colour);
  }
  return picture;
}

TEST_F(Kit, ReducesAWidePictureByWholeBlocksOfTheRowsThatExist) {
  // Ten blocks of 3 x 2 texels, fewer rows than the factor of 3; block i has the red mean
  // 100 + 4 i, which the texels reach from either side.
  test::Picture picture{30, 2};
  for (const int offsets : {0, 1}) {
    for (int block = 0; block < 10; ++block) {
      const int mean = 100 + 4 * block;
      // Both rows of offsets sum to zero, so the mean of a block is exact, while a single texel
      // can be off by 30. Picking texels instead of averaging them would show.
      const int row[2][3] = {{-30, 0, 30}, {-10, 5, 5}};
      for (const int offset : row[offsets]) picture.pixels.push_back((mean + offset) << 16);
    }
  }
  const std::filesystem::path file = dir_ / "short.png";
  ASSERT_TRUE(picture.SavePng(file));
  draw_ = [&](ImDrawList* draw) {
    // At most 10 texels are asked for, so 30 columns give a factor of 30 / 10 = 3. The two rows
    // are fewer than one block and must still give a row, averaged over two and not three.
    EXPECT_TRUE(DrawImageFile(draw, file, {{0, 0}, {210, 21}}, Fit::kStretch, 10));
  };
  // Each texel 21 pixels wide and high, sampled at its centre.
  const test::Picture screen = Shot();
  // The size is that of the reduced picture, not the file's 30 x 2.
  EXPECT_EQ(ImageFileSize(file), ImVec2(10, 1));
  for (int block = 0; block < 10; ++block) {
    EXPECT_NEAR(static_cast<int>(screen.At(21 * block + 10, 10) >> 16), 100 + 4 * block, 1)
        << block;
  }
}

TEST_F(Kit, CoversOrLetterboxesAPictureOfAnotherShape) {
  // A 2:1 picture of four stripes in square boxes.
  const std::filesystem::path file = dir_ / "wide.png";
  ASSERT_TRUE(Stripes({kRed, kWhiteRgb, kGreenish, kBlue}, 50, 100).SavePng(file));
  draw_ = [&](ImDrawList* draw) {
    // The picture is scaled to the box's height, 200 x 100, and 50 columns are cut off on each
    // side.
    DrawImageFile(draw, file, {{0, 0}, {100, 100}}, Fit::kCover);
    DrawImageFile(draw, file, {{200, 0}, {300, 100}}, Fit::kLetterbox);
    // Within 0.75 to 1.3 of the box's shape, the letterbox covers.
    DrawImageFile(draw, file, {{400, 0}, {580, 100}}, Fit::kLetterbox);
  };
  const test::Picture screen = Shot();
  // The middle half: the white and green stripes.
  EXPECT_EQ(screen.At(10, 50), kWhiteRgb);
  EXPECT_EQ(screen.At(90, 50), kGreenish);
  // A dim cover behind the whole picture in a band from y 25 to 75.
  EXPECT_EQ(screen.At(210, 10), 0x46484eu);
  // The backdrop is a cover too, so its left half is the white stripe, dimmed. Rows 24 and 26 lie
  // on either side of the sharp picture's upper edge.
  EXPECT_EQ(screen.At(210, 24), 0x46484eu);
  EXPECT_EQ(screen.At(210, 26), kRed);
  EXPECT_EQ(screen.At(290, 74), kBlue);
  // The green stripe, dimmed.
  EXPECT_NEAR(static_cast<int>(screen.At(290, 76)), 0x003600, 0x100);
  // 1.8:1 against 2:1 crops 10 of the picture's 200 columns on each side, all in the red stripe.
  EXPECT_EQ(screen.At(402, 10), kRed);
  // Column 10 + 178 = 188 of the picture, in the blue stripe that begins at 150.
  EXPECT_EQ(screen.At(578, 90), kBlue);
}

TEST_F(Kit, MissingCutAndHugePicturesDrawNothingAndALateOneAppears) {
  const std::filesystem::path late = dir_ / "late.png", cut = dir_ / "cut.png",
                              huge = dir_ / "huge.png";
  ASSERT_TRUE(Stripes({kRed}, 100, 4).SavePng(cut));
  // Half of the file keeps a valid start, so the failure comes only while the picture is being
  // read.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  // Only 18000 texels in all: it is the side of 9000 that is too long, not the area.
  ASSERT_TRUE(Stripes({kRed}, 9000, 2).SavePng(huge));
  bool drawn = false;
  draw_ = [&](ImDrawList* draw) {
    for (const std::filesystem::path& bad : {cut, huge}) {
      EXPECT_FALSE(DrawImageFile(draw, bad, {{0, 0}, {100, 100}}));
      ImVec2 uv0(-1, -1), uv1(-1, -1);
      int width = -1, height = -1;
      EXPECT_FALSE(ImageFileUv(bad, uv0, uv1, width, height));
      // A failed call leaves all four outputs as they were, each at -1.
      EXPECT_EQ(uv0.x + uv1.y + width + height, -4);
    }
    drawn = DrawImageFile(draw, late, {{0, 0}, {100, 100}});
  };
  ui_.RunFrames();
  EXPECT_FALSE(drawn);
  // No placeholder is drawn for a missing picture either.
  EXPECT_EQ(VerticesOf(kWhite), 0);
  ASSERT_TRUE(Stripes({kRed}, 10, 10).SavePng(late));
  // A missing file is not looked for in each frame. It exists from here on, yet after 1.5 seconds
  // the earlier miss still holds; after 2.1 seconds in all the picture is there.
  ui_.RunFor(1500ms);
  EXPECT_FALSE(drawn);
  ui_.RunFor(600ms);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(Shot().At(50, 50), kRed);
}

TEST_F(Kit, PicturesSurviveTheAtlasGrowingAndRepacking) {
  // Enough 300 x 300 pictures to grow the atlas several times within one frame.
  constexpr int kCount = 12;
  const auto file = [&](int i) { return dir_ / fmt::format("{}.png", i); };
  // The red part differs for each picture, from 0x10 to 0xC0, so a picture drawn with the atlas
  // place of another gives the wrong colour.
  for (int i = 0; i < kCount; ++i)
    ASSERT_TRUE(Stripes({0x100000u * (i + 1) + 0x40}, 300, 300).SavePng(file(i)));
  draw_ = [&](ImDrawList* draw) {
    for (int i = 0; i < kCount; ++i) {
      EXPECT_TRUE(DrawImageFile(draw, file(i), Rect::Sized({100.0f * i, 0}, {100, 100})));
    }
  };
  // The first screenshot has to load all twelve while the atlas grows under pictures already
  // drawn; the second finds them loaded.
  for (const test::Picture& screen : {Shot(), Shot()}) {
    for (int i = 0; i < kCount; ++i)
      EXPECT_EQ(screen.At(100 * i + 50, 50), 0x100000u * (i + 1) + 0x40) << i;
  }
}

TEST_F(Kit, TextIsSpacedByCharactersAndTurned) {
  const Fonts& fonts = *GetFonts();
  draw_ = [&](ImDrawList* draw) {
    ImFont* font = fonts.plain;
    const float a = TextWidth(font, 20, "A"), b = TextWidth(font, 20, "B"),
                c = TextWidth(font, 20, "C"), e = TextWidth(font, 20, "É");
    // Spacing goes between characters and not after the last: three characters have two gaps of 2.
    EXPECT_FLOAT_EQ(SpacedWidth(font, 20, "ABC", 2), a + b + c + 4);
    // É takes two bytes in UTF-8 but counts as one character, so there is one gap.
    EXPECT_FLOAT_EQ(SpacedWidth(font, 20, "ÉA", 1), e + a + 1);
    EXPECT_EQ(SpacedWidth(nullptr, 20, "ABC", 2), 0);
    EXPECT_EQ(SpacedWidth(font, 20, "", 2), 0);

    EXPECT_FLOAT_EQ(Spaced(draw, font, 20, {0, 0}, kWhite, "ABC", 2), a + b + c + 4);

    // Without the game's fonts, a list item is the caption font at a size of 12 / 0.6.
    EXPECT_FLOAT_EQ(GameTextWidth(GameFont::ListItem, 12, "ROW"),
                    SpacedWidth(fonts.caption, 20, "ROW", 0));
    EXPECT_EQ(GameText(draw, GameFont::HeadlineLarge, 20, {}, kWhite, ""), 0);

    // Half the width halves size and spacing.
    const float whole = SpacedWidth(fonts.heading, 40, "HEADING", 4);
    EXPECT_NEAR(Heading(draw, 40, {0, 0}, kWhite, "HEADING", 4, whole / 2), whole / 2, 1);
    // A maximum width of 0 means no limit.
    EXPECT_FLOAT_EQ(Heading(draw, 40, {0, 0}, kWhite, "HEADING", 4, 0), whole);

    // Two bare vertices at the same place, one written before the turn and one within it, show
    // that only the vertices added during its lifetime are turned.
    const int untouched = draw->VtxBuffer.Size;
    draw->PrimReserve(0, 1);
    draw->PrimWriteVtx({10, 0}, {}, kWhite);
    {
      // The turn is applied when this object is destroyed, so the block must end before the
      // positions are checked. With y pointing down, 90 degrees takes (10, 0) to (0, 10).
      const Turn turn(draw, {0, 0}, 90);
      draw->PrimReserve(0, 1);
      draw->PrimWriteVtx({10, 0}, {}, kWhite);
    }
    EXPECT_EQ(draw->VtxBuffer[untouched].pos, ImVec2(10, 0));
    EXPECT_NEAR(draw->VtxBuffer[untouched + 1].pos.x, 0, 1e-5);
    EXPECT_NEAR(draw->VtxBuffer[untouched + 1].pos.y, 10, 1e-5);
    // The bare vertices belong to no triangle and are taken off the list again.
    draw->VtxBuffer.resize(untouched);
  };
  ui_.RunFrames();
}

TEST_F(Kit, TextCutToAWidthEndsInAnEllipsisAndKeepsItsCharactersWhole) {
  draw_ = [&](ImDrawList*) {
    ImFont* font = GetFonts()->plain;
    // Text exactly as wide as the room stays whole.
    EXPECT_EQ(CutToWidth(font, 20, "ÉÉÉ", TextWidth(font, 20, "ÉÉÉ")), "ÉÉÉ");
    // The ellipsis counts towards the width. The É is two bytes long, so a cut by bytes could
    // leave half of one.
    const float room = TextWidth(font, 20, "ÉÉ...") + 1;
    EXPECT_EQ(CutToWidth(font, 20, "ÉÉÉÉÉÉ", room), "ÉÉ...");
    // Even without any room the ellipsis remains, so the result can be wider than asked.
    EXPECT_EQ(CutToWidth(font, 20, "ÉÉÉÉÉÉ", 0), "...");
    // A game font's text, spaced, by its own measure.
    const auto game_width = [](std::string_view text) {
      // The spacing of 2 must be the same here as in the cuts below, or the room would not fit the
      // text.
      return GameTextWidth(GameFont::NormalLarge, 20, text, 2);
    };
    EXPECT_EQ(GameCutToWidth(GameFont::NormalLarge, 20, "WAKE", game_width("WAKE"), 2), "WAKE");
    EXPECT_EQ(
        GameCutToWidth(GameFont::NormalLarge, 20, "WAKE ISLAND", game_width("WAKE...") + 1, 2),
        "WAKE...");
    // A kit font's text, letter-spaced, by its own measure.
    ImFont* caption = GetFonts()->caption;
    const float spaced_room = SpacedWidth(caption, 10, "WWW...", 2) + 1;
    EXPECT_EQ(SpacedCutToWidth(caption, 10, "WWWWWWWW", spaced_room, 2), "WWW...");
    EXPECT_EQ(SpacedCutToWidth(caption, 10, "WWW", SpacedWidth(caption, 10, "WWW", 2), 2), "WWW");
  };
  ui_.RunFrames();
}

// Each line that the wrap should give is measured alone: the wrapped text is as wide as its widest
// and as high as their count.
TEST_F(Kit, TextWrapsOnlyBetweenWordsUnlessAWordIsWiderThanTheLine) {
  struct Case {
    std::string_view text;
    // The wrap width: that of this text, plus half a pixel.
    std::string_view room;
    std::vector<std::string_view> lines;
  };
  const std::string long_word = "a " + std::string(12, 'w');
  // Dots are no place to break: there is room for "0.4.", but the version moves down whole. Blanks
  // at a break belong to neither line. A final line break opens no further line, two in a row
  // leave an empty one between them, and an empty text still counts as one line.
  const Case cases[] = {
      {"this game is version 0.4.6.2.",
       "this game is version 0.4.",
       {"this game is version", "0.4.6.2."}},
      {"alpha   beta", "alpha beta", {"alpha", "beta"}},
      {"one two", "one two", {"one two"}},
      {"first line\nsecond", "first line second", {"first line", "second"}},
      {"ends at the break  \nnext", "ends at the break", {"ends at the break", "next"}},
      {"two\n\nbreaks\n", "breaks", {"two", "", "breaks"}},
      {long_word, "wwww", {"a", "wwww", "wwww", "wwww"}},
      // An indent that leaves no room for the word after it breaks, as other blanks do.
      {"   wwww next", "wwww", {"   ", "wwww", "next"}},
      {"        ", "  ", {"  "}},
      {"ÉÉÉÉ", "ÉÉ", {"ÉÉ", "ÉÉ"}},
      {"", "", {""}},
  };
  draw_ = [&](ImDrawList* draw) {
    ImFont* font = GetFonts()->plain;
    for (const Case& wrap : cases) {
      SCOPED_TRACE(wrap.text);
      // The half pixel keeps rounding from pushing out a text that fits exactly.
      const float room = TextWidth(font, 20, wrap.room) + 0.5f;
      float widest = 0;
      for (std::string_view line : wrap.lines) widest = std::max(widest, TextWidth(font, 20, line));
      const ImVec2 size = WrappedSize(font, 20, wrap.text, room);
      EXPECT_FLOAT_EQ(size.x, widest);
      // Every line is 20 high, the empty ones too.
      EXPECT_FLOAT_EQ(size.y, 20 * wrap.lines.size());
      // Drawing returns the height that measuring gave, so a layout can rely on either.
      EXPECT_FLOAT_EQ(Wrapped(draw, font, 20, {0, 0}, kWhite, wrap.text, room), size.y);
    }
    // Without a wrap width, only line breaks break.
    EXPECT_FLOAT_EQ(WrappedHeight(font, 20, "a b c\nd", 0), 40);
    EXPECT_EQ(WrappedHeight(nullptr, 20, "a b", 10), 0);
  };
  ui_.RunFrames();
}

TEST_F(Kit, AButtonPictureFallsThroughArtFilesAndShapes) {
  const std::filesystem::path art = dir_ / "cache/extracted/menu", glyphs = dir_ / "glyphs";
  // 2:1 game art for A, 3:1 pictures for the PlayStation 5's A and the PlayStation 3's X, and a
  // key.
  ui_.RunFrames();
  // The pictures of the PlayStation 3 style are looked for in the folder ps2.
  for (const char* name : {"ps5/a.png", "ps2/x.png", "xbox_series/b.png", "keyboard/F5.png"}) {
    std::filesystem::create_directories((glyphs / name).parent_path());
    ASSERT_TRUE(Stripes({kBlue, kBlue, kBlue}, 10, 10).SavePng(glyphs / name));
  }
  std::filesystem::create_directories(art);
  // The shapes tell the sources apart: game art is twice as wide as high, a picture file three
  // times, and a drawn round button once.
  ASSERT_TRUE(Stripes({kRed, kRed}, 10, 10).SavePng(art / "glyph_a.png"));
  SetMenuArtDir(art);
  SetGlyphDir(glyphs);

  constexpr float kHeight = 30;
  const float cap_gap = kHeight / 2;
  // A key cap is as wide as its label, in bold at half the cap's height, plus half that height.
  const auto cap = [&](std::string_view label) {
    return TextWidth(GetFonts()->bold, kHeight / 2, label) + cap_gap;
  };
  // The game's art comes first, but only for the two Xbox styles: the PlayStation 5's A takes its
  // own picture although the art for A exists. Where there is no art, as for B, the style's
  // picture file is next. Without either, a face button becomes a coloured shape and other buttons
  // a key cap with a label, "?" for a key without a name.
  const struct {
    Style style;
    Button button;
    const char* label;
    std::function<float()> width;
    uint32_t centre;
  } kCases[] = {
      {Style::XboxSeries, Button::A, "", [] { return 2 * kHeight; }, kRed},
      {Style::Xbox360, Button::A, "", [] { return 2 * kHeight; }, kRed},
      {Style::PlayStation5, Button::A, "", [] { return 3 * kHeight; }, kBlue},
      {Style::PlayStation3, Button::X, "", [] { return 3 * kHeight; }, kBlue},
      {Style::XboxSeries, Button::B, "", [] { return 3 * kHeight; }, kBlue},
      {Style::PlayStation3, Button::A, "", [] { return kHeight; }, 0x57a83b},
      {Style::SteamDeck, Button::A, "", [] { return kHeight; }, 0x57a83b},
      {Style::Keyboard, Button::A, "", [&] { return cap("?"); }, 0xe9e5da},
      {Style::SteamDeck, Button::Key, "F5", [] { return 3 * kHeight; }, kBlue},
      {Style::Xbox360, Button::Start, "", [&] { return cap("START"); }, 0xe9e5da},
      {Style::XboxSeries, Button::Back, "", [&] { return cap("VIEW"); }, 0xe9e5da},
      {Style::PlayStation5, Button::DPad, "", [&] { return cap("✚"); }, 0xe9e5da},
  };
  std::vector<float> measured, drawn;
  draw_ = [&](ImDrawList* draw) {
    // A screenshot may take more than one frame, and only the results of the last one should
    // remain.
    measured.clear();
    drawn.clear();
    for (size_t i = 0; i < std::size(kCases); ++i) {
      const auto& c = kCases[i];
      const ImVec2 at(4, 40 + 50.0f * i);
      const int vertices = draw->VtxBuffer.Size;
      // With the last argument false the call only measures, so a caller can lay out a line before
      // drawing it; the vertex count must not change.
      measured.push_back(Glyph(draw, c.style, c.button, c.label, at, kHeight, false));
      EXPECT_EQ(draw->VtxBuffer.Size, vertices);
      drawn.push_back(Glyph(draw, c.style, c.button, c.label, at, kHeight));
    }
  };
  const test::Picture screen = Shot();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_FLOAT_EQ(measured[i], kCases[i].width()) << i;
    EXPECT_FLOAT_EQ(drawn[i], measured[i]) << i;
    EXPECT_EQ(screen.At(6, 40 + 50 * i), kCases[i].centre) << i;
  }

  // Art that goes away leaves the pictures; a picture missing once stays missing.
  std::filesystem::remove(glyphs / "ps5/a.png");
  std::filesystem::create_directories(glyphs / "steam_deck");
  ASSERT_TRUE(Stripes({kBlue}, 10, 10).SavePng(glyphs / "steam_deck/a.png"));
  // The PlayStation 5's picture was loaded before its file was removed and keeps its width. The
  // Steam Deck's was missing when first asked for and stays a round button one height wide,
  // although the file now exists.
  draw_ = [&](ImDrawList*) {
    EXPECT_FLOAT_EQ(Glyph(nullptr, Style::PlayStation5, Button::A, "", {}, kHeight), 3 * kHeight);
    EXPECT_FLOAT_EQ(Glyph(nullptr, Style::SteamDeck, Button::A, "", {}, kHeight), kHeight);
  };
  // Longer than the time after which DrawImageFile looks again for a missing file, to show that
  // button pictures do not.
  ui_.RunFor(2100ms);
}

TEST(KitFonts, FollowTheirSearchOrdersAndFallBackToTheMenusOwn) {
  // Any font file stands in for the named ones; the stand-ins of other builds are not looked for.
  // The log names the menu's font that stands in by the file that it came from.
  const std::filesystem::path some_font =
      std::filesystem::path(kSystemFontsDir) / "truetype/dejavu/DejaVuSans-Bold.ttf";
  struct Case {
    std::vector<std::string> files;
    const char *menu_plain, *menu_bold;
    bool own_heading, own_caption;
    const char* line;
  };
  // In the first case the program has no fonts folder at all. In the second it holds fonts whose
  // names are not on the search lists, so the menu's fonts still stand in. In the third both names
  // are found, and the heading and caption fonts are no longer the menu's.
  const Case kCases[] = {
      {{},
       "LiberationSans-Regular.ttf",
       "LiberationSans-Bold.ttf",
       false,
       false,
       "VN launcher fonts: headings LiberationSans-Bold, captions LiberationSans-Regular"},
      {{"BebasNeue-Bold.otf", "CourierPrime-Bold.otf", "RobotoCondensed-Bold.ttf"},
       "Oswald-Medium.ttf",
       "Oswald-Bold.ttf",
       false,
       false,
       "VN launcher fonts: headings Oswald Bold, captions Oswald"},
      {{"BigShouldersStencilDisplay-Bold.ttf", "SpecialElite-Regular.ttf"},
       "Oswald-Medium.ttf",
       "Oswald-Bold.ttf",
       true,
       true,
       "VN launcher fonts: headings Big Shoulders Stencil Display, captions Special Elite"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    test::TempDir program, menu;
    for (const std::string& file : c.files) {
      std::filesystem::create_directories(program / "fonts");
      std::filesystem::copy_file(some_font, program / "fonts" / file);
    }
    std::filesystem::copy_file(some_font, menu / c.menu_plain);
    std::filesystem::copy_file(some_font, menu / c.menu_bold);
    ImFont *plain = nullptr, *bold = nullptr;
    // Must exist before the harness, whose constructor loads the fonts and so writes the line.
    test::LogCapture log;
    test::DialogHarness ui{640, 360, [&](ImFontAtlas* atlas) {
                             // These pointers are set while the harness is being constructed and
                             // stay valid only as long as it lives, since its atlas owns the
                             // fonts.
                             plain = AddFontFile(atlas, menu / c.menu_plain, 20);
                             bold = AddFontFile(atlas, menu / c.menu_bold, 30);
                             LoadFonts(atlas, program.path(), plain, bold);
                           }};
    const Fonts& fonts = *GetFonts();
    EXPECT_EQ(fonts.plain, plain);
    EXPECT_EQ(fonts.bold, bold);
    EXPECT_EQ(fonts.heading != bold, c.own_heading);
    EXPECT_EQ(fonts.caption != plain, c.own_caption);
    EXPECT_EQ(fonts.heading_width, 1);
    EXPECT_TRUE(log.Has(c.line));
  }
}

TEST(KitFonts, TakeTheCharactersThatTheyLackFromDejaVuSans) {
  // Liberation Sans, the plain family here, has no cross for the direction pad's key cap.
  const std::filesystem::path liberation =
      std::filesystem::path(kSystemFontsDir) / "truetype/liberation2/LiberationSans-Bold.ttf";
  // The same character as the cap of Button::DPad shows in the glyph test.
  constexpr ImWchar kCross = 0x271A;
  // Each starts at the opposite of what is expected, so the test also fails if the atlas callback
  // never runs.
  bool alone_has_it = true, added_has_it = false;
  test::DialogHarness ui{
      640, 360, [&](ImFontAtlas* atlas) {
        alone_has_it = atlas->AddFontFromFileTTF(liberation.c_str(), 20)->IsGlyphInFont(kCross);
        added_has_it = AddFontFile(atlas, liberation, 20)->IsGlyphInFont(kCross);
      }};
  EXPECT_FALSE(alone_has_it);
  EXPECT_TRUE(added_has_it);
}

TEST(ButtonStyles, FollowTheSettingExactly) {
  // The match is case-sensitive: "PS5" is no known setting and gives the Xbox Series style. The
  // keyboard flag decides for "auto".
  const struct {
    const char* setting;
    bool keyboard;
    Style style;
  } kCases[] = {
      {"ps3", false, Style::PlayStation3},  {"ps2", false, Style::PlayStation3},
      {"ps5", false, Style::PlayStation5},  {"PS5", false, Style::XboxSeries},
      {"xbox360", false, Style::Xbox360},   {"steam_deck", false, Style::SteamDeck},
      {"keyboard", false, Style::Keyboard}, {"auto", true, Style::Keyboard},
      {"auto", false, Style::XboxSeries},
  };
  for (const auto& c : kCases) EXPECT_EQ(StyleFor(c.setting, c.keyboard), c.style) << c.setting;
  EXPECT_EQ(StyleName(Style::SteamDeck), "Steam Deck");
  // A value beyond the named styles gives an empty name.
  EXPECT_EQ(StyleName(static_cast<Style>(6)), "");
}

TEST_F(Kit, PaperGrainAndTheStepBarCoverWhatTheyShould) {
  constexpr ImU32 kGrain = IM_COL32(120, 100, 60, 26), kFill = IM_COL32(143, 179, 79, 255);
  // The grain keeps 2 pixels clear of each edge and is laid in tiles of 24. A width of 52 leaves
  // 48 for two tiles, 60 leaves 56 and needs a third, narrower one, and 4 leaves nothing.
  const struct {
    float width;
    int tiles;
  } kSheets[] = {{4, 0}, {52, 2}, {60, 3}};
  for (const auto& sheet : kSheets) {
    // Two rows of tiles: 24 and 2 high.
    draw_ = [&](ImDrawList* draw) { Paper(draw, {{0, 0}, {sheet.width, 30}}, 1, false); };
    ui_.RunFrames();
    // Four vertices a tile, in two rows.
    EXPECT_EQ(VerticesOf(kGrain), 4 * 2 * sheet.tiles) << sheet.width;
  }

  // The bar runs from x 320 to 500, so step 3 of 9 fills 180 / 3 = 60 pixels, up to 380. A step
  // beyond the count fills the bar and no more, and a count of 0 fills nothing instead of dividing
  // by it.
  const struct {
    int step, count;
    float fill_right;
  } kBars[] = {{0, 9, -1}, {3, 9, 380}, {5, 3, 500}, {4, 0, -1}};
  for (const auto& bar : kBars) {
    float right = -1;
    draw_ = [&](ImDrawList* draw) {
      const int first = draw->VtxBuffer.Size;
      StepBar(draw, {500, 100}, 1, bar.step, bar.count);
      for (int i = first; i < draw->VtxBuffer.Size; ++i) {
        // Vertices on the bar's left end do not count, so an empty fill leaves `right` at -1.
        if (draw->VtxBuffer[i].col == kFill && draw->VtxBuffer[i].pos.x > 320)
          right = std::max(right, draw->VtxBuffer[i].pos.x);
      }
    };
    ui_.RunFrames();
    EXPECT_FLOAT_EQ(right, bar.fill_right) << bar.step << " of " << bar.count;
  }
}

}  // namespace
}  // namespace varnok::kit

namespace varnok::kit {
namespace {

TEST_F(Kit, APromptStripReportsAClickAlsoWhenNotDrawn) {
  std::vector<StripHit> hits;
  draw_ = [&](ImDrawList* draw) {
    // Both strips are laid out alike, but the second is not painted: it must still know its
    // rectangle and report the mouse.
    hits = {PromptStrip(draw, {100, 100}, 1, Style::Xbox360, Button::A, "", "Select", 15, false),
            PromptStrip(draw, {100, 200}, 1, Style::Xbox360, Button::B, "", "Back", 15, false,
                        /*paint=*/false)};
  };
  ui_.RunFrames();
  // Height 1.2 x 15 + 18 = 36; the picture is 20 high and starts 10 in.
  EXPECT_EQ(hits[0].min, ImVec2(100, 100));
  EXPECT_FLOAT_EQ(hits[0].max.y, 136);
  ui_.Click(120, 220);
  EXPECT_FALSE(hits[0].clicked);
  EXPECT_TRUE(hits[1].hovered);
  ui_.MoveMouse(120, 220);
  ui_.SetDown(qor::ui::VirtualKey::kMouseLeft, true);
  // The click is reported in the frame in which the button goes down, not at its release.
  EXPECT_TRUE(hits[1].clicked);
  ui_.RunFrames();
  // The button is still held here, so one press gives one click and not one in each frame.
  EXPECT_FALSE(hits[1].clicked);
  ui_.SetDown(qor::ui::VirtualKey::kMouseLeft, false);
}

TEST_F(Kit, AWarmFrameQueuesNoAtlasUpload) {
  const std::filesystem::path file = dir_ / "picture.png";
  ASSERT_TRUE(Stripes({kRed, kBlue}, 40, 40).SavePng(file));
  const std::vector<uint8_t> mask(64 * 64, 200);
  // Empty until a frame has run, so the check for OK cannot pass by default.
  std::optional<ImTextureStatus> status;
  ImVec2 atlas_size;
  // One of each kind of drawing that can put something into the atlas: a file, paper, tape, a
  // stamp, a mask, button glyphs and text in both kinds of font.
  draw_ = [&](ImDrawList* draw) {
    DrawImageFile(draw, file, {{0, 0}, {100, 100}}, Fit::kLetterbox);
    Paper(draw, {{100, 0}, {400, 200}}, 1, true);
    Tape(draw, {250, 10}, 80, 20, 5);
    Stamp(draw, {600, 100}, 1, -8, 1, true);
    DrawMask(draw, "icon", mask, 64, {{700, 0}, {764, 64}}, kWhite);
    for (const Button button : {Button::A, Button::Start, Button::DPad})
      PromptStrip(draw, {100, 300}, 1, Style::XboxSeries, button, "", "Select", 15, false);
    Heading(draw, 40, {100, 400}, kWhite, "HEADING", 4);
    GameText(draw, GameFont::ListItem, 14, {100, 460}, kWhite, "A LIST ITEM");
    const ImTextureData& texture = *ImGui::GetIO().Fonts->TexData;
    // Read within the frame, after the drawing: anything newly added to the atlas would show here
    // as a pending update, which is gone once the renderer has uploaded it.
    status = texture.Status;
    atlas_size = ImVec2(texture.Width, texture.Height);
  };
  Shot();
  Shot();
  // The first two screenshots fill the atlas; the third must add nothing and leave its size alone.
  const ImVec2 warm_size = atlas_size;
  Shot();
  EXPECT_EQ(status, ImTextureStatus_OK);
  EXPECT_EQ(atlas_size, warm_size);
}

// Whether the atlas holds glyphs of the font at that size.
bool HasBaked(const ImFont* font, float size) {
  const ImFontAtlasBuilder& builder = *ImGui::GetIO().Fonts->Builder;
  for (int i = 0; i < builder.BakedPool.Size; ++i) {
    const ImFontBaked& baked = builder.BakedPool[i];
    // A discarded size may stay in the pool, marked for destruction, and counts as gone.
    if (baked.ContainerFont == font && baked.Size == size && !baked.WantDestroy) return true;
  }
  return false;
}

TEST_F(Kit, ATextSizeStaysInTheAtlasUntilTheDisplayChanges) {
  ImFont* font = GetFonts()->plain;
  constexpr float kSize = 47;
  draw_ = [&](ImDrawList* draw) { draw->AddText(font, kSize, {10, 10}, kWhite, "Kept"); };
  Shot();
  draw_ = [](ImDrawList*) {};
  // Each time, what ImGui does when the atlas runs out of room: drop the sizes that the last two
  // frames did not use.
  ui_.RunFrames(3);
  // Three frames have passed without the text, so ImGui alone would drop its size here. It stays
  // because the kit keeps the sizes in use.
  ImFontAtlasBuildDiscardBakes(ImGui::GetIO().Fonts, 2);
  EXPECT_TRUE(HasBaked(font, kSize));

  ui_.Resize(1000, 600);
  // The same three idle frames and the same discard as above, so only the new display size can
  // explain that the glyphs are gone now.
  ui_.RunFrames(3);
  ImFontAtlasBuildDiscardBakes(ImGui::GetIO().Fonts, 2);
  EXPECT_FALSE(HasBaked(font, kSize));
}

}  // namespace
}  // namespace varnok::kit

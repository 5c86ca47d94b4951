// The prompts redrawn into an atlas tiled as the console keeps it, with pictures of known colours.
#include <gmock/gmock.h>

#include <array>
#include <fstream>

#include "prismark/draw/notes/texture_patcher.h"
#include "qor/cvar/registry.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"
#include "tests/varnok/input/prompt_pictures.h"
#include "varnok/input/hud/atlas_patch.h"
#include "varnok/input/hud/hud_glyphs.h"

namespace varnok {
namespace {

using test::ScopedFlag;
using test_prompts::kGreen;
using test_prompts::kRed;

constexpr uint32_t kWidth = test_prompts::PromptRig::kSize;
constexpr uint32_t kHeight = test_prompts::PromptRig::kSize;

std::array<uint8_t, 4> Own(uint32_t x, uint32_t y) { return test_prompts::Own(x, y); }

class PromptTest : public testing::Test {
 protected:
  // The patched picture, back in R, G, B, A.
  std::vector<uint8_t> Patched(bool again = true, uint32_t scale = 1, const uint8_t* hd = nullptr) {
    // A true again stands for a redraw, not the atlas's first load; hd, when given, holds the
    // pixels to draw on, scale times as wide and as high.
    std::vector<uint8_t> out;
    EXPECT_TRUE(patcher_.Patch(kWidth, kHeight, tiled_.data(), out, again, scale, hd));
    // Patch writes blue first; swapping bytes 0 and 2 of each texel gives the order that At and
    // the expected colours use. An empty result skips the loop.
    for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    return out;
  }
  static std::array<uint8_t, 4> At(const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y,
                                   uint32_t row = kWidth) {
    const uint8_t* p = &rgba[(y * row + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // Must stay ahead of the three references below, which bind to its parts as the fixture is
  // built.
  test_prompts::PromptRig rig_;
  const test::TempDir& folder_ = rig_.folder;
  const std::vector<uint8_t>& tiled_ = rig_.tiled;
  AtlasPatcher& patcher_ = rig_.patcher;
};

TEST_F(PromptTest, DrawsEachPictureInsideItsRectangleAndLeavesEveryOtherTexel) {
  const ScopedFlag style("vn_button_prompts", "ps5");
  const test::LogCapture log;
  const std::vector<uint8_t> out = Patched(/*again=*/false);
  ASSERT_EQ(out.size(), kWidth * kHeight * 4);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // Both rectangles are half open: a covers 2 to 11 each way and dpad_left 20 to 31. The
      // second holds two colours, so the loop passes over it and single texels are read further
      // down.
      const bool in_a = x >= 2 && x < 12 && y >= 2 && y < 12;
      const bool in_dpad = x >= 20 && x < 32 && y >= 20 && y < 32;
      if (in_a) {
        ASSERT_EQ(At(out, x, y), kRed) << x << " " << y;
      } else if (!in_dpad) {
        ASSERT_EQ(At(out, x, y), Own(x, y)) << x << " " << y;
      }
    }
  }
  // "dpad_left" is the pad's "dpad_up" turned a quarter back: the red half on the left.
  EXPECT_EQ(At(out, 21, 26), kRed);
  EXPECT_EQ(At(out, 30, 26), kGreen);
  EXPECT_TRUE(log.Has("VN prompts: 2 of 2 buttons in the game's test atlas in the ps5 style"));

  // At twice the size, from the HD pack's pixels, the same colours land in a twice larger place.
  std::vector<uint8_t> hd(kWidth * 2 * kHeight * 2 * 4, 9);
  const std::vector<uint8_t> large = Patched(true, 2, hd.data());
  // Doubled, the rectangle from 2 to 12 becomes 4 to 24, so 4 and 23 are its first and last
  // texels; 30 lies between it and the other one, which starts at 40, and keeps the fill of 9.
  EXPECT_EQ(At(large, 4, 4, kWidth * 2), kRed);
  EXPECT_EQ(At(large, 23, 23, kWidth * 2), kRed);
  EXPECT_EQ(At(large, 30, 30, kWidth * 2), (std::array<uint8_t, 4>{9, 9, 9, 9}));
}

TEST_F(PromptTest, KeepsTheGamesOwnPicturesAndRefusesOtherTextures) {
  const ScopedFlag style("vn_button_prompts", "xbox360");
  std::vector<uint8_t> out;
  EXPECT_TRUE(patcher_.Patch(kWidth, kHeight, tiled_.data(), out, false, 1, nullptr));
  EXPECT_TRUE(out.empty()) << "a first load in the game's style changes nothing";
  const test::LogCapture log;
  // A redraw yields the whole picture even in the game's style, since another style may be on show
  // and has to be replaced.
  const std::vector<uint8_t> again = Patched();
  EXPECT_EQ(At(again, 5, 5), Own(5, 5));
  EXPECT_TRUE(log.Has("VN prompts: the game's test atlas has its own pictures again"));

  std::vector<uint8_t> other = tiled_;
  // One flipped bit makes the content unknown, so size alone does not identify an atlas.
  other[100] ^= 1;
  EXPECT_FALSE(patcher_.Patch(kWidth, kHeight, other.data(), out, false, 1, nullptr));
  EXPECT_FALSE(patcher_.Patch(kWidth, kHeight * 2, other.data(), out, false, 1, nullptr));
}

TEST_F(PromptTest, ShowsTheFirstPlainBoundKeyOrElseThePads) {
  const ScopedFlag style("vn_button_prompts", "keyboard");
  PromptPictures pictures(folder_.path());
  Choice choice;
  {
    // Ctrl+X needs a modifier and is passed over for the next key in the list.
    const ScopedFlag bind("keybind_a", "Ctrl+X, Space");
    ASSERT_TRUE(pictures.Choose("keyboard", "a", false, choice));
    EXPECT_EQ(choice.picture, "Space");
  }
  {
    const ScopedFlag bind("keybind_a", "Escape");
    ASSERT_TRUE(pictures.Choose("keyboard", "a", false, choice));
    EXPECT_EQ(choice.picture, "Esc");
  }
  {
    const ScopedFlag bind("keybind_dpad_left", "");
    ASSERT_TRUE(pictures.Choose("keyboard", "dpad_left", false, choice));
    EXPECT_EQ(choice.style, "xbox_series");
    EXPECT_EQ(choice.rotation, 3);
  }
  EXPECT_FALSE(pictures.Choose("ps5", "b", false, choice)) << "no file in either style";
  EXPECT_NE(patcher_.Signature("ps5", false), patcher_.Signature("keyboard", false));
}

TEST_F(PromptTest, KeepsTheGamesPictureWhereTheFileIsCorruptAndNoFallbackExists) {
  std::filesystem::create_directories(folder_.path() / "steam_deck");
  std::ofstream(folder_.path() / "steam_deck" / "a.png", std::ios::binary) << "not a picture";
  // Shows that the file is there, so that a stays undrawn for its content and not for a missing
  // file.
  ASSERT_TRUE(std::filesystem::is_regular_file(folder_.path() / "steam_deck" / "a.png"));
  const ScopedFlag style("vn_button_prompts", "steam_deck");
  const test::LogCapture log;
  const std::vector<uint8_t> out = Patched();
  EXPECT_EQ(At(out, 5, 5), Own(5, 5));
  EXPECT_EQ(At(out, 21, 26), kRed) << "the pad's own dpad_up in its place";
  EXPECT_TRUE(
      log.Has("VN prompts: 1 of 2 buttons in the game's test atlas in the steam_deck style"));
}

// With the pictures that ship beside the program: Space and Esc both have one.
TEST(PromptTick, AsksForARedrawWithinHalfASecondOfARebindAndOnlyThen) {
  using namespace std::chrono_literals;
  const ScopedFlag style("vn_button_prompts", "keyboard");
  const ScopedFlag bind("keybind_a", "Space");
  test::ManualClock clock;
  const test::LogCapture log;
  // The count outlives a single case, so the start value taken here leaves out redraws that came
  // before.
  const auto redraws = [start = prismark::RepatchCount()] {
    return prismark::RepatchCount() - start;
  };
  HudGlyphsTick(false);
  EXPECT_EQ(redraws(), 1u) << "the first reading shows the style";
  EXPECT_TRUE(log.Has("VN prompts: the game's atlases drawn again in the keyboard style"));

  qor::cvar::SetFlagByName("keybind_a", "Escape");
  clock.Advance(100ms);
  HudGlyphsTick(false);
  EXPECT_EQ(redraws(), 1u) << "checked at most twice a second";
  // Now 550 ms after the first check. The tick at 100 ms must not restart the wait, or just 450 ms
  // would have passed and no redraw would come.
  clock.Advance(450ms);
  HudGlyphsTick(false);
  EXPECT_EQ(redraws(), 2u);
  clock.Advance(600ms);
  HudGlyphsTick(false);
  EXPECT_EQ(redraws(), 2u) << "nothing changed";
}

TEST(PromptPicture, IsScaledToFitAndCentred) {
  // Colour and alpha are both 200. The centre later reads 200, so the picture replaces the 50
  // below it; blending by alpha would give about 168.
  PromptPicture wide{64, 32, std::vector<uint8_t>(64 * 32 * 4, 200)};
  std::vector<uint8_t> rgba(40 * 40 * 4, 50);
  // The rectangle covers 5 to 34 each way and the picture about rows 12 to 27, so rows 6 and 33
  // fall in the cleared bands and row 20 in the picture.
  DrawPicture(rgba, 40, {"lt", 5, 5, 30, 30}, 1, wide, 0);
  // 30 / 64 of its size: 15 rows high, with 7 or 8 transparent rows above and below.
  EXPECT_EQ(rgba[(6 * 40 + 20) * 4 + 3], 0);
  EXPECT_EQ(rgba[(20 * 40 + 20) * 4], 200);
  EXPECT_EQ(rgba[(33 * 40 + 20) * 4 + 3], 0);
  EXPECT_EQ(rgba[(2 * 40 + 2) * 4], 50) << "outside the rectangle";
}

}  // namespace
}  // namespace varnok

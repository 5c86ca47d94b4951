// The intro page in a window, with cards of plain colours in the startup folder.
#include <fmt/format.h>

#include "qor/base/file.h"
#include "tests/support/menu/menu_test.h"
#include "tests/support/ui/picture.h"
#include "varnok/app/info/folders.h"

namespace varnok::menu {
namespace {

// Plays the intro in a drawn window and samples pixels to tell which card is up. Each card is one
// flat colour, so a single pixel identifies it.
class IntroTest : public test::MenuTest {
 protected:
  void WriteCard(std::string_view name, uint32_t rgb) {
    test::Picture card{.width = 64, .height = 36};
    card.pixels.assign(size_t{64} * 36, rgb);
    ASSERT_TRUE(card.SavePng(ExtractedDir() / "startup" / fmt::format("{}.png", name)));
  }
  void StartIntro() {
    // Create makes the menu, so the launcher's fields can be set only after it, and Show comes
    // last so that the page opens with them in place.
    Create();
    menu->launcher.mode = true;
    menu->launcher.start_game = [] {};
    Show(Page::kIntro);
  }
  // From the intro's first frame; a frame early, since the screenshot draws one more.
  void RunTo(double seconds) {
    // The target must lie ahead of the intro's clock: from the first frame, RunTo(1.5) runs 1500 -
    // 17 = 1483 ms.
    const double now = ImGui::GetTime() - menu->launcher.intro_started_at;
    ui.RunFor(std::chrono::milliseconds(std::lround((seconds - now) * 1000) - 17));
  }
  uint32_t Centre() {
    const test::Picture shot = ui.Screenshot();
    return shot.At(shot.width / 2, shot.height / 2);
  }
};

uint32_t Red(uint32_t rgb) { return rgb >> 16 & 0xff; }

TEST_F(IntroTest, CardsFadeOnTheTimelineWithTheMakerCard) {
  std::filesystem::create_directories(ExtractedDir() / "startup");
  WriteCard("esrb", 0xffffff);
  WriteCard("card1", 0xff0000);
  WriteCard("zarn", 0x00ff00);
  WriteCard("card5", 0x0000ff);
  ASSERT_TRUE(qor::WriteFileAtomic(ExtractedDir() / "startup" / "intro.wav", "RIFF"));
  StartIntro();

  RunTo(1.5);
  EXPECT_EQ(Centre(), 0xffffffu) << "the rating card";
  RunTo(3.1);
  EXPECT_EQ(Centre(), 0u) << "black until the first card at 3.27 s";
  EXPECT_TRUE(log.Has("VN intro: the music, with the ZARN Studios card"));
  // Half way through card1's fade-in, give or take a frame.
  RunTo(3 + 0.27 + 0.125);
  // Half of 255 is about 128, and one frame of some 17 ms moves a 0.25 s fade by about 17 levels,
  // which the tolerance of 20 takes in.
  EXPECT_NEAR(Red(Centre()), 128, 20);
  RunTo(3 + 8.5);
  EXPECT_EQ(Centre(), 0x00ff00u) << "the maker's card";
  RunTo(3 + 12);
  EXPECT_EQ(Centre(), 0x0000ffu);
  RunTo(17.2);
  EXPECT_EQ(menu->page, Page::kIntro);
  RunTo(17.4);
  EXPECT_TRUE(log.Has("VN intro: done after 17."));
  // At -1 no intro is running, and RunTo, which measures from this value, has nothing to count
  // from.
  EXPECT_EQ(menu->launcher.intro_started_at, -1);
}

TEST_F(IntroTest, CardsKeepASixteenByNineAreaOfTheFullHeight) {
  std::filesystem::create_directories(ExtractedDir() / "startup");
  WriteCard("card5", 0x0000ff);
  ui.Resize(3440, 1440);
  StartIntro();
  RunTo(3 + 10.5);
  test::Picture wide = ui.Screenshot();
  // 2560 wide from x 440, without the maker's card.
  EXPECT_EQ(wide.At(430, 720), 0u);
  EXPECT_EQ(wide.At(520, 720), 0x0000ffu);
  EXPECT_EQ(wide.At(2920, 720), 0x0000ffu);
  EXPECT_EQ(wide.At(3010, 720), 0u);

  ui.Resize(1024, 768);
  // No time is run between the two sizes, so this still falls within card5's span, which ends at
  // 15.33 s without the maker's card.
  const test::Picture narrow = ui.Screenshot();
  EXPECT_EQ(narrow.At(20, 384), 0x0000ffu) << "it overflows the sides";
  EXPECT_TRUE(log.Has("VN intro: the music, the game's own five cards"));
}

}  // namespace
}  // namespace varnok::menu

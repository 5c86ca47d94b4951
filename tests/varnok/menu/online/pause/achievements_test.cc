#include <fmt/format.h>

#include "tests/support/runtime/test_runtime.h"
#include "tests/support/ui/picture.h"
#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"

namespace varnok::menu {
namespace {

// The accent bar at the left of each row, stage (40..44) from y 176 every 68: bright for an
// unlocked achievement, dim for a locked one.
constexpr uint32_t kUnlockedBar = 0xc8102e;
constexpr uint32_t kLockedBar = 0x5a3f3a;

class AchievementsTest : public PauseTest {
 protected:
  AchievementsTest() {
    std::vector<qor::system::AchievementInfo> list;
    for (uint32_t id = 1; id <= 8; ++id) {
      list.push_back({.id = id,
                      .title = fmt::format("Medal {}", id),
                      .description = "Earned",
                      .points = static_cast<int32_t>(10 * id)});
    }
    achievements().Register(std::move(list));
    achievements().Unlock(1);
    achievements().Unlock(8);
  }

  static qor::system::AchievementManager& achievements() {
    return qor::system::kernel_state()->achievements();
  }
  // The colour of each row's bar on the page that shows.
  std::vector<uint32_t> Bars(std::string_view shot_name = {}) {
    const test::Picture shot = ui.Screenshot(shot_name);
    std::vector<uint32_t> bars;
    for (int row = 0; row < 7; ++row) bars.push_back(shot.At(42, 176 + 68 * row + 31));
    return bars;
  }

  test::TestRuntime runtime;
};

TEST_F(AchievementsTest, SevenShowToAPageWhichTurnsNoFurtherThanTheEnds) {
  Create();
  OpenAchievements(*menu, /*from_pause=*/false);
  Show(Page::kAchievements);
  std::vector<uint32_t> bars = Bars("achievements-first-page");
  EXPECT_EQ(bars[0], kUnlockedBar);
  for (int row = 1; row < 7; ++row) EXPECT_EQ(bars[row], kLockedBar) << row;

  // The second page holds the eighth alone; paging on from there stays on it.
  for (const uint16_t turn : {kPadDown, kPadRightBumper}) {
    Tap(turn);
    bars = Bars("achievements-last-page");
    EXPECT_EQ(bars[0], kUnlockedBar) << turn;
    EXPECT_NE(bars[1], kLockedBar) << turn;
    EXPECT_NE(bars[1], kUnlockedBar) << turn;
  }
  for (const uint16_t turn : {kPadUp, kPadLeftBumper}) Tap(turn);
  bars = Bars();
  EXPECT_EQ(bars[0], kUnlockedBar);
  EXPECT_EQ(bars[6], kLockedBar);

  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kMainMenu);
  EXPECT_EQ(menu->menu_row, kHomeAchievements);
}

TEST_F(AchievementsTest, OpeningThePageAgainStartsOnItsFirstPage) {
  Create();
  OpenAchievements(*menu, /*from_pause=*/false);
  Show(Page::kAchievements);
  Tap(kPadDown);
  ASSERT_NE(Bars()[1], kLockedBar);
  Tap(kPadB);
  OpenAchievements(*menu, /*from_pause=*/false);
  Show(Page::kAchievements);
  EXPECT_EQ(Bars()[1], kLockedBar);
}

}  // namespace
}  // namespace varnok::menu

/*
 * Renders the online pages and the pause screen in a 1280x720 and a 2560x1080 window, saves a
 * screenshot of each and checks a pixel that has to carry the red accent colour. The first test
 * points the menu at a test registry with scripted rows, then for each page creates the menu,
 * shows the page, waits where it fetches, and takes the shot. Both tests turn positions on the
 * 1280x720 stage into window pixels with one scale and the margins that centre the stage.
 */
#include <fmt/format.h>

#include "tests/support/online/registry.h"
#include "tests/support/ui/picture.h"
#include "tests/support/wait.h"
#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/online/boards.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/private_match_state.h"

namespace varnok::menu {
namespace {

// Every page of these Parts at two window sizes, saved for a look, and probed where their layout
// puts a colour: the accent bar under each heading sits at stage (40..80, 120..124).
TEST_F(PauseTest, EveryPageLiesOnItsStageAtBothSizes) {
  test::Registry registry;
  registry.Answer("leaderboard",
                  R"({"total": 2, "rows": [{"name": "Ada", "score": 1200, "seconds": 7260, )"
                  R"("captures": 3}, {"name": "Bo", "score": -5}]})");
  registry.Answer("players", R"({"rows": [{"name": "Bo", "gid": "g1", "server": "Far", )"
                             R"("map": "Iwo Jima"}, {"name": "Cy"}]})");
  registry.Answer("scoreboard", R"({"rows": [{"name": "Ada", "score": 40}]})");
  qor::cvar::SetFlagByName("vn_backend_registry", registry.address());
  constexpr std::string_view kSettings =
      "player_name = Ada\nmatch_seconds = 7260\nstat.CQ_StringForFlagCapture = 4,400\n"
      "stat.Kill_Streak = 2,-20\n";
  struct Screen {
    Page page;
    std::string_view name;
  };
  const Screen screens[] = {{Page::kStats, "stats"},
                            {Page::kAchievements, "achievements"},
                            {Page::kLeaderboards, "leaderboards"},
                            {Page::kFriends, "friends"},
                            {Page::kScoreboard, "scoreboard"},
                            {Page::kPrivateMatch, "custom-match"}};
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(2560u, 1080u)}) {
    ui.Resize(width, height);
    // The smaller ratio keeps the whole stage inside the window. At 2560x1080 that is min(2, 1.5)
    // = 1.5, so the stage is 1920 wide and starts at x 320, y 0; the probe at stage (60, 122) then
    // reads pixel (410, 183).
    const float scale = std::min(width / 1280.0f, height / 720.0f);
    const ImVec2 origin((width - 1280 * scale) / 2, (height - 720 * scale) / 2);
    for (const Screen& screen : screens) {
      Create(kSettings);
      if (screen.page == Page::kPrivateMatch) OpenPrivateMatch(*menu);
      Show(screen.page);
      // The condition runs the frames itself, so the page keeps working during the wait. Pages
      // that fetch nothing pass on the first call.
      ASSERT_TRUE(test::WaitUntil([&] {
        ui.RunFrames();
        const Boards& boards = menu->State<Boards>();
        const bool fetches = screen.page == Page::kLeaderboards || screen.page == Page::kFriends ||
                             screen.page == Page::kScoreboard;
        return !fetches || boards.leaderboard.Copy().answered || boards.friends.Copy().answered ||
               boards.scoreboard.Copy().answered;
      }));
      // An answer can arrive after the last frame of the wait was drawn, so more frames run before
      // the shot.
      ui.RunFrames(2);
      const test::Picture shot = ui.Screenshot(fmt::format("{}-{}x{}", screen.name, width, height));
      const uint32_t bar = shot.At(static_cast<uint32_t>(origin.x + 60 * scale),
                                   static_cast<uint32_t>(origin.y + 122 * scale));
      EXPECT_EQ(bar, 0xc8102eu) << screen.name << " " << width << std::hex << " " << bar;
    }
  }
}

TEST_F(PauseTest, ThePauseAndItsCardsAtBothSizes) {
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(2560u, 1080u)}) {
    ui.Resize(width, height);
    const float scale = std::min(width / 1280.0f, height / 720.0f);
    // Only the vertical margin is needed for the first probe, because the bar keeps to the
    // window's own edge and not to the stage's. At 2560x1080 it reads x 69 * 1.5 = 103, while the
    // card's probe further down adds the left margin of 320.
    const float top = (height - 720 * scale) / 2;
    StartPause("player_name = Ada\n");
    ui.RunFrames(2);
    const test::Picture pause = ui.Screenshot(fmt::format("pause-{}x{}", width, height));
    // The red bar under "MENU" hugs the left edge: stage (48..90, 190..194) from x 0.
    EXPECT_EQ(pause.At(static_cast<uint32_t>(69 * scale), static_cast<uint32_t>(top + 192 * scale)),
              0xc8102eu);
    ChooseRow(kPauseExitGame);
    ui.RunFrames();
    const test::Picture card = ui.Screenshot(fmt::format("pause-exit-card-{}x{}", width, height));
    // The card's red bar: stage (540..545, 240..470) of the centred stage.
    const float left = (width - 1280 * scale) / 2;
    EXPECT_EQ(card.At(static_cast<uint32_t>(left + 542 * scale),
                      static_cast<uint32_t>(top + 350 * scale)),
              0xc8102eu);
  }
}

}  // namespace
}  // namespace varnok::menu

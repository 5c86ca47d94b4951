/*
 * Checks the shader page: when it ends, which page follows, what its bar and its time text show
 * and what its full CPU row stores. A test puts made-up progress into the game link and runs
 * frames, and the page reads that progress as if a renderer had reported it. When the work has
 * ended, the page stores the version under shaders_prepared_for, which later starts look at. A
 * join may leave the page earlier, and then nothing is stored.
 */
#include <thread>

#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/menu/setup/name_step.h"
#include "varnok/menu/setup/shaders_page.h"

namespace varnok::menu {
namespace {

using Progress = GameLink::ShaderProgress;

class ShadersTest : public SetupTest {
 protected:
  // The progress is set before the page is shown, so that its first frame already sees it. An
  // empty optional stands for no progress at all.
  void Open(std::string_view settings_text, std::optional<Progress> progress) {
    Create(settings_text);
    game->shaders = progress;
    Show(Page::kShaders);
  }
};

// A page shown within the setup goes on to the ready step, and a start that was asked for goes on
// to the starting page. Otherwise the saved settings decide between the home page, a new name and
// the beginning of the setup.
TEST_F(ShadersTest, TheEndOfThePageLeadsWhereTheStartAskedFor) {
  const Progress kFinished{.queued = 9, .done = 9, .finished = 1};
  struct Case {
    std::string_view settings;
    std::optional<Progress> progress;
    // Runs after Create, since the state it changes belongs to the menu that Create has just made.
    void (*prepare)(GameMenu&);
    Page page;
  };
  const Case kCases[] = {
      {"", kFinished, [](GameMenu& m) { m.State<SetupFlow>().shaders_in_setup = true; },
       Page::kSetupReady},
      {"", std::nullopt, [](GameMenu& m) { m.launcher.game_start_asked = true; }, Page::kStarting},
      {"launcher_setup = done\nplayer_name_chosen = 1\n", kFinished, [](GameMenu&) {},
       Page::kLauncherHome},
      {"launcher_setup = done\nplayer_name_refused = 1\n", kFinished, [](GameMenu&) {},
       Page::kSoldierName},
      {"", kFinished, [](GameMenu&) {}, Page::kSoldierName},
  };
  for (const Case& c : kCases) {
    Create(c.settings);
    game->shaders = c.progress;
    c.prepare(*menu);
    Show(Page::kShaders);
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(menu->page, c.page);
    EXPECT_EQ(Saved("shaders_prepared_for"), VnVersion());
  }
  EXPECT_EQ(Saved("launcher_setup"), "started") << "the setup begins for a new player";
  EXPECT_TRUE(flow().in_setup && menu->State<NameStep>().name_in_setup);

  // The same empty settings led to the name step in the last case above. With this variable set
  // they lead to the main menu.
  const test::ScopedEnv auto_join("VN_AUTO_JOIN", "1");
  Open("", kFinished);
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

TEST_F(ShadersTest, AJoinLeavesTheWorkBehindTheMenusWithoutStoringTheVersion) {
  // Nothing of the 9 is done and loading goes on, so the page would stay if no join came.
  Open("launcher_setup = done\nplayer_name_chosen = 1\n", Progress{.queued = 9, .loading = 1});
  EXPECT_EQ(menu->page, Page::kShaders);
  menu->launcher.shaders_behind_join = true;
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  EXPECT_TRUE(menu->shaders.behind_menus);
  EXPECT_EQ(Saved("shaders_prepared_for"), "");
}

// A finished mark does not count while the renderer is on but has not drawn yet. The page still
// stands after 30 s and is gone after 61 s.
TEST_F(ShadersTest, TheRendererIsWaitedForAMinuteThenItsFinishedMarkCounts) {
  StartLauncher(Page::kLauncherHome, "launcher_setup = done\nplayer_name_chosen = 1\n");
  game->renderer_on = true;
  game->shaders = Progress{.finished = 1};
  ASSERT_TRUE(PrepareShadersAtStart(*menu, "a test"));
  Wait(30);
  EXPECT_EQ(menu->page, Page::kShaders);
  EXPECT_TRUE(log.Has("VN launcher: page shaders"));
  Wait(31);
  EXPECT_NE(menu->page, Page::kShaders);
  EXPECT_TRUE(log.Has("VN shader screen: 0 pipelines made"));

  // A renderer that draws ends the wait at once.
  StartLauncher(Page::kLauncherHome, "launcher_setup = done\nplayer_name_chosen = 1\n");
  game->renderer_on = game->renderer_draws = true;
  game->shaders = Progress{.finished = 1};
  ASSERT_TRUE(PrepareShadersAtStart(*menu, "a test"));
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kLauncherHome);
}

// Half of the work is done, so the bar eases towards 0.5 and is past 0.4 after a second. When the
// reported count falls to 10 of 100, the bar has to keep its exact value.
TEST_F(ShadersTest, TheBarNeverGoesBackAndTheFullCpuRowToggles) {
  Open("", Progress{.queued = 100, .done = 50, .loading = 1});
  Wait(1);
  ShaderPageState& page = menu->State<ShaderPageState>();
  const float eased = page.shader_bar;
  EXPECT_GT(eased, 0.4f);
  game->shaders = Progress{.queued = 100, .done = 10, .loading = 1};
  ui.RunFrames();
  EXPECT_EQ(page.shader_bar, eased);
  // A switches the stored thread count between the full number for this computer and 0, and does
  // not leave the page.
  Tap(kPadA);
  EXPECT_EQ(Saved("cvar.prismark_compile_threads"),
            FullCpuThreads(std::thread::hardware_concurrency()));
  Tap(kPadA);
  EXPECT_EQ(Saved("cvar.prismark_compile_threads"), "0");
  EXPECT_EQ(menu->page, Page::kShaders);
}

// The rate is what was done since the page was first seen, divided by the seconds. With 50 done in
// 50 s, 59 left read as 59 seconds and 60 as 1 minute. Minutes are rounded: 89 s still give 1, 90
// s give 2. No text comes without progress or after only 2 s, and nothing left still reads as 1
// second.
TEST(ShaderRules, TheTimeLeftReadsInSecondsBelowAMinute) {
  struct Case {
    uint32_t queued, done;
    int seen_done;
    double seconds;
    std::string_view text;
  };
  const Case kCases[] = {
      {100, 40, 40, 10, ""},
      {100, 50, 0, 2, ""},
      {100, 50, 0, 10, "about 10 seconds left"},
      {109, 50, 0, 50, "about 59 seconds left"},
      {110, 50, 0, 50, "about 1 minutes left"},
      {139, 50, 0, 50, "about 1 minutes left"},
      {140, 50, 0, 50, "about 2 minutes left"},
      {100, 100, 0, 50, "about 1 seconds left"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(TimeLeftText(c.queued, c.done, c.seen_done, c.seconds), c.text)
        << c.queued << " " << c.done;
  }
  // Two processors still get 4 threads, while 16 get one each.
  EXPECT_EQ(FullCpuThreads(2), "4");
  EXPECT_EQ(FullCpuThreads(16), "16");
}

}  // namespace
}  // namespace varnok::menu

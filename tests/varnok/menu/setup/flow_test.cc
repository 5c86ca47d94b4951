/*
 * Checks the order of the setup's pages and what its start and end leave behind. The tests set
 * saved settings, call the flow's functions such as AfterIntro, SetupNext and SetupBack directly,
 * and read the page, the sub-step and the stored values. The start of the game runs through them
 * all: its callback is only counted here, it can be used once, and whether it is still there
 * decides if the voice step leads to the shaders or to the ready page.
 */
#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/app/info/folders.h"
#include "varnok/menu/setup/name_step.h"

namespace varnok::menu {
namespace {

// Values are compared exactly: "Done" with a capital and "yes" in place of 1 both send the player
// into the setup. With the setup done but the pipelines not prepared, the shaders page comes up
// and one game is started.
TEST_F(SetupTest, AfterTheIntroOnlyADoneSetupWithAChosenNameGoesHome) {
  struct Case {
    std::string_view settings;
    bool prepared;
    Page page;
    bool in_setup;
    int games;
  };
  const Case kCases[] = {
      {"launcher_setup = done\nplayer_name_chosen = 1\n", true, Page::kLauncherHome, false, 0},
      {"launcher_setup = done\nplayer_name_chosen = 1\n", false, Page::kShaders, false, 1},
      {"launcher_setup = Done\nplayer_name_chosen = 1\n", true, Page::kSoldierName, true, 0},
      {"launcher_setup = done\nplayer_name_chosen = yes\n", true, Page::kSoldierName, true, 0},
      // A name that was chosen makes a started setup done.
      {"launcher_setup = started\nplayer_name_chosen = 1\n", true, Page::kLauncherHome, false, 0},
      {"launcher_setup = done\nplayer_name_refused = 1\n", true, Page::kSoldierName, false, 0},
  };
  for (const Case& c : kCases) {
    // The counter belongs to the fixture and outlives the menu that each case creates.
    games_started = 0;
    StartLauncher(Page::kIntro, c.settings);
    if (c.prepared) PrepareShaders();
    AfterIntro(*menu);
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(menu->page, c.page);
    EXPECT_EQ(flow().in_setup, c.in_setup);
    EXPECT_EQ(games_started, c.games);
    if (c.in_setup) {
      EXPECT_EQ(Saved("launcher_setup"), "started");
    }
  }
  // The menu of the last case is still the current one here.
  EXPECT_TRUE(menu->State<NameStep>().rename_forced) << "the last refused case";
}

TEST_F(SetupTest, StepsGoOnAndBackInTheirOrderAndEndAtHome) {
  StartLauncher(Page::kLauncherHome, "player_name = Ada\n");
  BeginSetup(*menu);
  // The settings page comes three times, once for each of its sub-steps 0, 1 and 2.
  const Page kForward[] = {Page::kSetupSettings, Page::kSetupSettings, Page::kSetupSettings,
                           Page::kSetupPrompts,  Page::kSetupVoice,    Page::kShaders};
  for (Page expected : kForward) {
    // Leftovers of a used page, to show that each step starts at the top again.
    menu->row = 5;
    menu->settings_view.scroll = 40;
    SetupNext(*menu);
    EXPECT_EQ(menu->page, expected);
    EXPECT_EQ(menu->row, 0);
    EXPECT_EQ(menu->settings_view.scroll, 0);
  }
  EXPECT_EQ(games_started, 1) << "step 8 starts the game behind the shaders page";
  EXPECT_TRUE(flow().shaders_in_setup);
  SetupNext(*menu);
  EXPECT_EQ(menu->page, Page::kShaders) << "only the shaders page ends itself";

  // The page is set by hand, because SetupNext does not leave the shaders page.
  menu->page = Page::kSetupReady;
  // Going back passes over the shaders page. The sub-step stays at 2 until the settings page is
  // reached and counts down to 0 there, and only then does the name step follow.
  const std::pair<Page, int> kBack[] = {{Page::kSetupVoice, 2},    {Page::kSetupPrompts, 2},
                                        {Page::kSetupSettings, 2}, {Page::kSetupSettings, 1},
                                        {Page::kSetupSettings, 0}, {Page::kSoldierName, 0}};
  for (auto [page, sub_step] : kBack) {
    SetupBack(*menu);
    EXPECT_EQ(menu->page, page);
    EXPECT_EQ(flow().setup_sub_step, sub_step);
  }

  // Without a game to start, the voice step leads to the ready step.
  menu->page = Page::kSetupVoice;
  // The way forward used up the start callback, so this time no shaders page comes between.
  SetupNext(*menu);
  EXPECT_EQ(menu->page, Page::kSetupReady);
  SetupNext(*menu);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  EXPECT_EQ(Saved("launcher_setup"), "done");
  EXPECT_EQ(Saved("last_version"), VnVersion());
  EXPECT_FALSE(flow().in_setup);
  EXPECT_TRUE(log.Has("VN launcher: setup finished"));
  EXPECT_EQ(quits, 0) << "no start-time setting changed";
}

// Two settings that are read only at the start differ from their first values, yet one restart
// covers both. The values are on disk by then, since the new process would read them from there.
TEST_F(SetupTest, TheSetupsEndSavesFirstAndAsksForOneRestart) {
  // The program /bin/true ends at once, so a restart through it leaves nothing running.
  const test::ScopedEnv restart_with("VN_RESTART_WITH", "/bin/true");
  StartLauncher(Page::kSetupReady, "vsync = on\nwindow_width = 1280\n");
  menu->launcher.mode = false;
  menu->settings.Set("vsync", "off");
  menu->settings.Set("window_width", "1920");
  SetupNext(*menu);
  EXPECT_EQ(log.Count("VN launcher: restarting for the settings taken at the start"), 1);
  EXPECT_TRUE(log.Has("vsync, window_width; the setup's end"));
  EXPECT_EQ(Saved("launcher_setup"), "done");
  EXPECT_EQ(Saved("window_width"), "1920");
  EXPECT_EQ(quits, 1);
}

// Both calls are logged, but the callback is used up by the first.
TEST_F(SetupTest, TheGameFilesStepHandsItsFolderOverOnce) {
  StartLauncher(Page::kGameFiles);
  std::vector<std::filesystem::path> told;
  menu->launcher.setup_done = [&](std::filesystem::path folder) { told.push_back(folder); };
  FinishSetup(*menu, "/games/varnok");
  FinishSetup(*menu, "/games/varnok");
  EXPECT_THAT(told, testing::ElementsAre("/games/varnok"));
  EXPECT_EQ(menu->page, Page::kShaders);
  EXPECT_FALSE(menu->launcher.mode);
  EXPECT_EQ(log.Count("VN setup: the game is in /games/varnok"), 2);
}

// Two things must agree: the stored version, and a pipelines file in the folder given to
// SetCacheDir. The version is right from the start here, so the first checks turn on the file
// alone.
TEST_F(SetupTest, PipelinesCountAsPreparedInTheApplicationsCacheOnlyAndStartTheGameOnce) {
  StartLauncher(Page::kIntro, fmt::format("shaders_prepared_for = {}\n", VnVersion()));
  test::TempDir elsewhere;
  SetCacheDir(elsewhere.path());
  user_dir.Write("cache/prismark/4E2B7D30.pipelines", "PMPS");
  EXPECT_FALSE(ShadersPreparedForPlay(*menu)) << "beside the settings is not the cache in use";
  elsewhere.Write("prismark/4E2B7D30.pipelines", "PMPS");
  EXPECT_TRUE(ShadersPreparedForPlay(*menu));
  EXPECT_FALSE(PrepareShadersAtStart(*menu, "a test"));
  EXPECT_EQ(games_started, 0);

  // Now the file is there and the version is the wrong one, which is enough to prepare again.
  menu->settings.Store("shaders_prepared_for", "0.4.6.1");
  EXPECT_TRUE(PrepareShadersAtStart(*menu, "a test"));
  EXPECT_FALSE(PrepareShadersAtStart(*menu, "a test")) << "the callback is used up";
  EXPECT_EQ(games_started, 1);
  EXPECT_EQ(menu->page, Page::kShaders);
  EXPECT_TRUE(menu->launcher.game_started);
  // The current version is spelled out in this text and has to match the one the menu logs.
  EXPECT_TRUE(
      log.Has("VN shaders: not prepared for v0.4.6.2 (prepared for \"0.4.6.1\"): "
              "prepared now, a test; the game starts behind the shader page"));
  // The cache folder is not part of the menu and would otherwise go on pointing into this test's
  // temporary folder.
  SetCacheDir(user_dir / "cache");
}

// The values noted at the start are what later changes are compared with. The game's start takes
// up flags such as vn_render_scale, so they are noted anew, while the window's width was applied
// earlier and keeps its old note.
TEST_F(SetupTest, TheStartOfTheGameNotesTheFlagsAgainButNotTheDisplayKeys) {
  StartLauncher(Page::kSetupVoice, "window_width = 1280\n");
  menu->settings.Set("window_width", "1920");
  menu->SetCvar("vn_render_scale", "0.5");
  SetupNext(*menu);
  EXPECT_EQ(menu->start_values.at("window_width"), "1280") << "applied at the process's start";
  EXPECT_EQ(menu->start_values.at("cvar.vn_render_scale"), "0.5");
}

}  // namespace
}  // namespace varnok::menu

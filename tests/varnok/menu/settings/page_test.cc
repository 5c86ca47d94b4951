// The page around the rows: staging, presets, the restart offer, the way back and the passing.
#include "prismark/core/flags/flags.h"
#include "qor/cvar/registry.h"
#include "tests/varnok/menu/settings/settings_test.h"
#include "varnok/menu/core/game_items.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/settings/body/body.h"
#include "varnok/settings/startup.h"
#include "varnok/settings/upscaler.h"

namespace varnok::menu {
namespace {

using qor::cvar::GetFlagByName;

TEST_F(SettingsTest, GraphicsChangesWaitForApplyAndALeftTabDropsThem) {
  Open(kTabGraphics, "cvar.vn_post_aa = off\ncvar.native_ao_mode = 0\n");
  const std::string file = user_dir.Read("varnok-settings.txt");
  const std::string aa_flag = GetFlagByName("vn_post_aa");
  Tap(kPadDown);  // Antialiasing
  Tap(kPadRight);
  menu->row = FindSettingRow(*menu, kTabGraphics, "Ambient occlusion").value();
  Tap(kPadRight);
  // Staged changes live in the recorder, keyed by flag name, and touch neither the file nor the
  // flags in force until Y applies them. Changing the tab throws them away.
  EXPECT_EQ(menu->recorder.recorded.size(), 2u);
  EXPECT_EQ(user_dir.Read("varnok-settings.txt"), file);
  EXPECT_EQ(GetFlagByName("vn_post_aa"), aa_flag);
  EXPECT_EQ(Shown(kTabGraphics, "Antialiasing"), "Off") << "outside the page nothing is staged";
  EXPECT_TRUE(log.Has("VN settings: GRAPHICS / Antialiasing -> FXAA"));

  Tap(kPadRightBumper);
  ui.RunFrames();
  EXPECT_EQ(menu->settings_view.tab, kTabAudio);
  EXPECT_TRUE(log.Has("VN settings: GRAPHICS left with 2 changes not applied: dropped"));
  EXPECT_TRUE(menu->recorder.recorded.empty());
  EXPECT_EQ(user_dir.Read("varnok-settings.txt"), file);

  Tap(kPadLeftBumper);
  // One step down reaches Antialiasing again only because the cursor starts at the top row when
  // the tab is entered.
  Tap(kPadDown);
  Tap(kPadRight);
  menu->row = FindSettingRow(*menu, kTabGraphics, "Ambient occlusion").value();
  Tap(kPadRight);
  Tap(kPadY);
  EXPECT_TRUE(menu->recorder.recorded.empty());
  EXPECT_EQ(Saved("cvar.vn_post_aa"), "fxaa");
  EXPECT_EQ(Saved("cvar.native_ao_mode"), "1");
  const std::string first = "VN settings: GRAPHICS applied native_ao_mode = 1";
  const std::string second = "VN settings: GRAPHICS applied vn_post_aa = fxaa";
  const std::vector<std::string> lines = log.lines();
  // Gives the index of the first line that holds the text, or the number of lines when none does.
  // A missing line would thus compare as the last, which is why both are asserted first.
  const auto at = [&](std::string_view part) {
    return std::ranges::find_if(
               lines, [&](const std::string& line) { return line.find(part) != line.npos; }) -
           lines.begin();
  };
  ASSERT_TRUE(log.Has(first) && log.Has(second));
  EXPECT_LT(at(first), at(second)) << "in the order of the names";
}

TEST_F(SettingsTest, RestoringDefaultsStagesOnlyTheGraphicsFlags) {
  Open(kTabGraphics, "cvar.vn_button_prompts = ps5\ncvar.vn_post_aa = off\n");
  Tap(kPadX);
  // The saved ps5 is no graphics value, so X leaves it alone and the later Apply keeps it in the
  // file.
  EXPECT_EQ(menu->recorder.recorded.count("vn_button_prompts"), 0u);
  ASSERT_EQ(menu->recorder.recorded.count("vn_post_aa"), 1u);
  EXPECT_EQ(menu->recorder.recorded.at("vn_post_aa"), "fxaa") << "what an empty value runs";
  Tap(kPadY);
  EXPECT_EQ(Saved("cvar.vn_button_prompts"), "ps5");
  EXPECT_EQ(Saved("cvar.vn_post_aa"), "fxaa");
  EXPECT_EQ(Shown(kTabGraphics, "Antialiasing"), "FXAA");

  Tap(kPadX);
  EXPECT_TRUE(log.Has("VN settings: GRAPHICS defaults shown (0 settings differ)"));
}

TEST_F(SettingsTest, RestoringDefaultsResetsTheUpscalerThatGreysRows) {
  // The temporal upscaler has no row, but the rows it locks read it; the Ultra preset's
  // antialiasing is the renderer's, derived from the row's flag, and is read only to recognise it.
  Open(kTabGraphics,
       "cvar.vn_temporal = taa\ncvar.vn_post_aa = fxaa\ncvar.prismark_antialiasing = fxaa\n");
  Tap(kPadX);
  ASSERT_EQ(menu->recorder.recorded.count("vn_temporal"), 1u);
  EXPECT_EQ(menu->recorder.recorded.at("vn_temporal"), "off");
  // vn_post_aa already holds what its default runs, and prismark_antialiasing is not reset by
  // itself, so vn_temporal alone is staged.
  EXPECT_EQ(menu->recorder.recorded.size(), 1u);
  EXPECT_TRUE(log.Has("VN settings: GRAPHICS defaults shown (1 settings differ)"));
}

TEST_F(SettingsTest, RestoringDefaultsResetsTheUpscalerModeWhileItsRowIsHidden) {
  Open(kTabGraphics,
       "cvar.prismark_scaling = bilinear\ncvar.vn_upscaler_mode = performance\n"
       "cvar.vn_smooth_bones = true\n");
  // The mode row is not built while scaling is bilinear. Restoring defaults must therefore go by
  // the flags and not by the visible rows, or the old performance mode would come back with the
  // row once scaling is fsr again.
  ASSERT_FALSE(FindSettingRow(*menu, kTabGraphics, "Spatial upscaler mode"));
  Tap(kPadX);
  EXPECT_THAT(menu->recorder.recorded,
              testing::Contains(testing::Pair("vn_upscaler_mode", "quality")));
  EXPECT_THAT(menu->recorder.recorded,
              testing::Contains(testing::Pair("vn_smooth_bones", "false")));
  Tap(kPadY);
  EXPECT_EQ(GetFlagByName("vn_upscaler_mode"), "quality");
  menu->settings.Set("cvar.prismark_scaling", "fsr");
  EXPECT_EQ(Shown(kTabGraphics, "Spatial upscaler mode"), "Quality");
}

TEST_F(SettingsTest, EveryPresetAfterEveryOtherIsRecognisedWithItsAntialiasing) {
  Create("nis_support = 1\n");
  const size_t count = GraphicsPresets().size();
  // Runs the full square of pairs, each preset after itself included. A preset that failed to set
  // a flag which another one changes would be right after some presets and wrong after others.
  for (size_t first = 0; first < count; ++first) {
    for (size_t second = 0; second < count; ++second) {
      ApplyGraphicsPreset(*menu, first, "");
      ApplyGraphicsPreset(*menu, second, "");
      SCOPED_TRACE(GraphicsPresets()[first].name + " then " + GraphicsPresets()[second].name);
      EXPECT_EQ(CurrentGraphicsPreset(*menu), static_cast<int>(second));
      EXPECT_EQ(Shown(kTabGraphics, "Graphics preset"), GraphicsPresets()[second].name);
      const std::string shown = Shown(kTabGraphics, "Antialiasing");
      // What the renderer runs, once the upscaler's rules have had their say.
      EXPECT_EQ(FLAGS_prismark_antialiasing.Get(), shown == "Off" ? "off" : "fxaa");
      for (const auto& [flag, value] : GraphicsPresets()[second].values) {
        if (!qor::cvar::GetFlagInfo(flag)) continue;
        // Values are compared by meaning, since a number may read back in another form, such as
        // 180 as 180.000000.
        EXPECT_TRUE(PresetValueMatches(flag, GetFlagByName(flag), value))
            << flag << " is " << GetFlagByName(flag) << " in force";
      }
    }
  }
  // The last pair ends on the last preset, so these two checks hold only while Ultra is last in
  // the list.
  EXPECT_EQ(Saved("graphics_preset"), "Ultra");
  EXPECT_EQ(Saved("cvar.vn_post_aa"), "fxaa");
}

// A start with a setup behind it writes no new-install defaults, so the file may name no
// antialiasing at all, or one that the menu no longer keeps.
TEST_F(SettingsTest, TheFirstStartRunsTheAntialiasingThatTheRowShowsAndTheFileKeeps) {
  // saved is what the file names, shown the label in the row, runs the value the renderer must
  // have. The cases go from nothing saved, through the renderer's flag alone, to both flags, where
  // vn_post_aa wins: off with smaa_high runs smaa_high. On its own, smaa_high in the renderer's
  // flag is not kept and gives fxaa.
  const struct {
    const char *saved, *shown, *runs;
  } cases[] = {
      {"", "FXAA", "fxaa"},
      {"cvar.prismark_antialiasing = smaa_high\n", "FXAA", "fxaa"},
      {"cvar.prismark_antialiasing = off\n", "Off", "off"},
      {"cvar.prismark_antialiasing = fxaa\n", "FXAA", "fxaa"},
      {"cvar.prismark_antialiasing = off\ncvar.vn_post_aa = smaa_high\n", "SMAA High", "smaa_high"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    // Flags outlive a case, so the row's flag is emptied, or the value from the case before could
    // decide this one.
    qor::cvar::SetFlagByName("vn_post_aa", "");
    // The renderer's own default, as a new process has it.
    qor::cvar::SetFlagByName("prismark_antialiasing", "smaa");
    user_dir.Write(kSettingsFileName, std::string("launcher_setup = done\n") + c.saved);
    ApplyStartupDisplaySettings(user_dir.path());
    EXPECT_EQ(FLAGS_prismark_antialiasing.Get(), c.runs);

    Open(kTabGraphics, user_dir.Read(kSettingsFileName));
    EXPECT_EQ(Shown(kTabGraphics, "Antialiasing"), c.shown);
    ASSERT_TRUE(menu->settings.Save());
    // What the next start takes the row's value from.
    const std::string row_value = Saved("cvar.vn_post_aa");
    // An empty row value means that the next start falls back to the renderer's flag. Either way
    // the file must lead to what ran this time, or the picture would change between two starts.
    EXPECT_EQ(row_value.empty() ? Saved("cvar.prismark_antialiasing") : row_value, c.runs);
  }
}

TEST_F(SettingsTest, PresetsKeepNisWhereTheGpuOffersIt) {
  for (const auto& [support, kept] : {std::pair{"1", "nis"}, std::pair{"0", "fsr"}}) {
    Create(fmt::format("nis_support = {}\n", support));
    ApplyGraphicsPreset(*menu, 1, "");
    menu->SetCvar("prismark_scaling", "nis");
    EXPECT_EQ(CurrentGraphicsPreset(*menu), 1) << "NIS holds for an FSR 1 preset";
    // This second application is the one that counts: with support 1 it keeps the nis chosen by
    // hand, with support 0 it puts fsr back.
    ApplyGraphicsPreset(*menu, 1, "");
    EXPECT_EQ(Saved("cvar.prismark_scaling"), kept);
  }
}

TEST_F(SettingsTest, AChangedRowOffersTheStoredPresetBack) {
  Open(kTabGraphics);
  ApplyGraphicsPreset(*menu, 2, "");
  menu->SetCvar("native_grass_radius", "180");
  EXPECT_EQ(CurrentGraphicsPreset(*menu), 2) << "180 is 180.000000";
  menu->SetCvar("native_ao_mode", "0");
  ui.RunFrames();
  EXPECT_EQ(Shown(kTabGraphics, "Graphics preset"), "Custom");
  // While the rows differ from the stored preset, X stages that preset again instead of the plain
  // defaults, and Y applies it.
  Tap(kPadX);
  EXPECT_TRUE(log.Has("VN settings: graphics preset Medium (back to the preset)"));
  Tap(kPadY);
  EXPECT_EQ(CurrentGraphicsPreset(*menu), 2);
}

TEST_F(SettingsTest, TiersFollowTheHandWorkedRatios) {
  // The figures fit a measured time divided by 5.58: 20 gives 3.58 and tier 2, 30 gives 5.38 and
  // tier 1, 60 gives 10.75 and tier 0. The exact ratios 4 and 10 still belong to the faster tier,
  // and a time of 0 counts as tier 2.
  EXPECT_EQ(TierForRatio(GpuRatio(20)), 2);
  EXPECT_EQ(TierForRatio(GpuRatio(5.58 * 4)), 2);
  EXPECT_EQ(TierForRatio(GpuRatio(30)), 1);
  EXPECT_EQ(TierForRatio(GpuRatio(5.58 * 10)), 1);
  EXPECT_EQ(TierForRatio(GpuRatio(60)), 0);
  EXPECT_EQ(TierForRatio(GpuRatio(0)), 2);
  EXPECT_EQ(TierSettings(0).size(), 10u);
  EXPECT_EQ(TierSettings(1).size(), 13u);

  // A 144 Hz screen offers rates up to 120.
  for (const auto& [tier, rate] : {std::pair{0, "60"}, std::pair{1, "60"}, std::pair{2, "120"}}) {
    Create("fullscreen = on\nfullscreen_mode = 1920x1080@144\n");
    // The tier is handed in, so 6.2 does not choose it; the ratio is stored and logged, which is
    // why one figure can go with all three tiers. Tier 0 is preset 1, as the list has one entry
    // before Low.
    ApplyTier(*menu, tier, 6.2, "");
    EXPECT_EQ(Saved("frame_rate"), rate);
    EXPECT_EQ(Saved("vsync"), "off");
    EXPECT_EQ(CurrentGraphicsPreset(*menu), tier + 1) << "Low, Medium or High";
    EXPECT_DOUBLE_EQ(menu->settings.Number("auto_detect_ratio"), 6.2);
  }
  EXPECT_TRUE(log.Has("(6.2 times an RTX 4070 Ti's time), so fast: the High preset"));
}

TEST_F(SettingsTest, DrawnSizesMatchTheHandWorkedFigures) {
  using Size = std::pair<int32_t, int32_t>;
  EXPECT_EQ(DrawnSizeFor(2560, 1440, 1.0), (Size{2560, 1440}));
  // Each side is divided and rounded to the nearest pixel: 2560 / 1.5 is 1706.67 and becomes 1707,
  // and 1440 / 1.7 in the next case is 847.06 and becomes 847.
  EXPECT_EQ(DrawnSizeFor(2560, 1440, 1.5), (Size{1707, 960}));
  EXPECT_EQ(DrawnSizeFor(2560, 1440, 1.7), (Size{1506, 847}));
  EXPECT_EQ(DrawnSizeFor(2560, 1440, 2.0), (Size{1280, 720}));
  EXPECT_EQ(DrawnSizeFor(1920, 1080, 1.5), (Size{1280, 720}));

  Create("cvar.prismark_scaling = fsr\ncvar.vn_upscaler_mode = native\n");
  ui.Resize(1280, 720);
  ui.RunFrames();
  EXPECT_TRUE(Row(Rows(kTabGraphics), "Spatial upscaler mode")
                  .help.ends_with("Draws 1280x720 for your 1280x720 window. Same as Quality and "
                                  "Balanced and Performance here."));

  // The help is kept between frames, and told anew for another window or fill setting.
  const auto drawn = [&] {
    ui.RunFrames();
    const std::string help = Row(Rows(kTabGraphics), "Spatial upscaler mode").help;
    return help.substr(help.find(" Draws "));
  };
  // Puts the flag back when the test ends, also after the plain SetFlagByName below. Without fill
  // the picture is 16:9, so 1080 lines give 1080 * 16 / 9 = 1920 of the 2560 columns.
  const test::ScopedFlag fill("prismark_fill_screen", "true");
  ui.Resize(2560, 1080);
  EXPECT_EQ(drawn(), " Draws 2560x1080 for your 2560x1080 window.");
  qor::cvar::SetFlagByName("prismark_fill_screen", "false");
  EXPECT_EQ(drawn(), " Draws 1920x1080 for your 2560x1080 window.");
}

TEST_F(SettingsTest, OnlyChangedStartValuesAskForARestart) {
  Create("cvar.prismark_sharpness = 1\n");
  EXPECT_TRUE(ChangedStartKeys(*menu).empty());
  menu->settings.Set("vsync", "off");
  menu->settings.Set("monitor", "0");
  menu->settings.Set("window_width", "0");
  EXPECT_TRUE(ChangedStartKeys(*menu).empty()) << "absent plain keys act as their defaults";
  menu->settings.Set("cvar.prismark_sharpness", "1.0");
  EXPECT_FALSE(StartChanged(*menu, "cvar.prismark_sharpness"));
  menu->settings.Set("cvar.prismark_sharpness", "on");
  EXPECT_TRUE(StartChanged(*menu, "cvar.prismark_sharpness"));
  menu->settings.Set("window_width", "1280");
  EXPECT_TRUE(StartChanged(*menu, "window_width"));
  EXPECT_FALSE(StartChanged(*menu, "frame_rate"));

  // Before the game, the flags are taken as they are when it starts; the plain keys need a new
  // process.
  menu->launcher.mode = true;
  EXPECT_FALSE(StartChanged(*menu, "cvar.prismark_sharpness"));
  EXPECT_TRUE(StartChanged(*menu, "window_width"));
  // Takes new start values while in launcher mode, and here for the flag alone: sharpness "on"
  // becomes the value to compare with, while window_width still compares with the one this process
  // started on.
  menu->NoteStartValues();
  menu->launcher.mode = false;
  EXPECT_FALSE(StartChanged(*menu, "cvar.prismark_sharpness"));
  EXPECT_TRUE(StartChanged(*menu, "window_width"));
  menu->settings.Set("window_width", "");
  EXPECT_TRUE(ChangedStartKeys(*menu).empty());
}

TEST_F(SettingsTest, TheHdTexturesRowIsMarkedForTheNextStart) {
  user_dir.Write("hd/varnok-hd.vnhd", "VNHD");
  Create("cvar.prismark_hd_textures = false\n");
  const SettingRows rows = Rows(kTabGraphics);
  const SettingRow& row = Row(rows, "HD textures");
  EXPECT_EQ(row.restart_key, "cvar.prismark_hd_textures");
  EXPECT_FALSE(row.disabled);
  row.on_choice(1);
  EXPECT_TRUE(StartChanged(*menu, row.restart_key));
}

TEST_F(SettingsTest, ARestartThatCannotStartKeepsThePageAndTheSavedValues) {
  // Names a program that is not there, so the restart fails at the launch. The process must then
  // stay on its page, and the new size must stay in the file.
  const test::ScopedEnv restart_with("VN_RESTART_WITH", user_dir.path().string() + "/missing");
  Open(kTabDisplay);
  menu->settings.Set("window_width", "1600");
  menu->settings.Set("window_height", "900");
  ui.RunFrames();
  Tap(kPadStart);
  EXPECT_TRUE(
      log.Has("VN launcher: restarting for the settings taken at the start (window_height, "
              "window_width; Settings)"));
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(menu->page, Page::kSettings);
  EXPECT_EQ(Saved("window_width"), "1600");
  menu->settings.Set("window_width", "0");
  menu->settings.Set("window_height", "0");
  EXPECT_TRUE(ChangedStartKeys(*menu).empty()) << "changed back";
}

TEST_F(SettingsTest, BackGoesToThePageThatOpenedIt) {
  Open(kTabControls, {}, kSubPageBindings);
  Tap(kPadB);
  EXPECT_EQ(menu->settings_view.controls_sub_page, kNoSubPage);
  EXPECT_EQ(menu->page, Page::kSettings);
  Tap(kPadB);
  // The home page becomes the main menu by itself once the game has its menus.
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  EXPECT_EQ(menu->menu_row, kHomeSettings);

  Show(Page::kSettings);
  // This flag tells the two ways in apart. Going back uses it up, or a later visit from the home
  // page would end at the pause page.
  menu->from_pause.settings = true;
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kPause);
  EXPECT_FALSE(menu->from_pause.settings);
}

TEST_F(SettingsTest, AHandEditedFileOpensEveryTabAndIsNotRewrittenByLooking) {
  // With the flag false, a frame would move the wheel onto the weapon toggle and change a saved
  // value, and the comparison at the end would blame the looking.
  const test::ScopedFlag wheel("vn_wheel_bindable", "true");
  Open(kTabDisplay,
       "cvar.vn_gamma = nan\ncvar.vn_fov = 1e999\ncvar.prismark_hud_scale = \n"
       "cvar.vn_post_aa = bogus\ncvar.vn_remap_a = elbow\nmonitor = 99\nwindow_width = abc\n"
       "fullscreen = on\nfullscreen_mode = 99999x1\nkeybind_x = ,,,\nframe_rate = -5\n"
       "cvar.native_gi_distance = 1e308\ngame.GstInput.Scheme1Sensitivity = 1e300\n");
  const std::string file = user_dir.Read("varnok-settings.txt");
  for (int tab = 0; tab < SettingsView::kTabCount; ++tab) {
    ShowSettingsRows(*menu, tab);
    for (int step = 0; step < 40; ++step) Tap(kPadDown);
  }
  for (ControlsSubPage sub_page : {kSubPageRemap, kSubPageBindings}) {
    ShowSettingsRows(*menu, kTabControls, sub_page);
    for (int step = 0; step < 30; ++step) Tap(kPadDown);
  }
  EXPECT_EQ(user_dir.Read("varnok-settings.txt"), file);
  ShowSettingsRows(*menu, kTabControls);
  // 1e300 is a finite number but far out of any useful range; the row shows 100% while the file
  // keeps the odd value.
  EXPECT_EQ(Shown(kTabControls, "Game sensitivity"), "100%");
}

TEST(Passing, FollowsTheGameScreensBeneathAPassedRow) {
  Reopen reopen{.item = 1};  // SCOREBOARD
  Passing(reopen, kPadB);
  EXPECT_EQ(reopen.item, -1);

  reopen = {.item = 0};  // MY SQUAD
  // A opens a screen and B closes one: two of each end where they began, on the row's first
  // screen, so at stays false until a third B leaves that too.
  for (uint16_t press : {kPadA, kPadA, kPadB, kPadB}) Passing(reopen, press);
  EXPECT_FALSE(reopen.at);
  Passing(reopen, kPadB);
  EXPECT_TRUE(reopen.at);

  reopen = {.item = 2};  // HELP & OPTIONS
  Passing(reopen, kPadA);
  EXPECT_FALSE(reopen.at);
  Passing(reopen, kPadY);
  EXPECT_TRUE(reopen.at && reopen.wait_list);

  reopen = {.item = 2, .to_main_menu = true};  // JOIN MATCH WITH FRIENDS
  Passing(reopen, kPadB);
  EXPECT_TRUE(reopen.backed_out);
  Passing(reopen, kPadStart);
  EXPECT_EQ(reopen.item, 2) << "Start ends only a pause row";
  Passing(reopen, kPadA);
  EXPECT_TRUE(reopen.at);

  reopen = {.item = 2, .to_main_menu = true};
  Passing(reopen, kPadB | kPadA);
  EXPECT_TRUE(reopen.backed_out && reopen.at) << "B and A in one read both count, B first";

  reopen = {.item = 6};  // SUICIDE
  // For row 0 A opens a screen, but for row 6 it ends the passing: an item of -1 means that no row
  // is followed any more.
  Passing(reopen, kPadA);
  EXPECT_EQ(reopen.item, -1);
  reopen = {.item = 0};
  Passing(reopen, kPadStart);
  EXPECT_EQ(reopen.item, -1);
}

}  // namespace
}  // namespace varnok::menu

namespace varnok::menu {
namespace {

TEST_F(SettingsTest, ADraggedSliderWritesWholeStepsAndOnlyWhenTheyChange) {
  Open(kTabDisplay, "cvar.vn_gamma = 0.5\n");
  const SettingRows rows = Rows(kTabDisplay);
  const auto gamma = std::ranges::find(rows, "Gamma", &SettingRow::label) - rows.begin();
  // The rectangle must match the page's row area in the test window, or the mouse misses the
  // track. The star takes the track out of its optional, so Gamma has to be a row with a slider.
  const Rect track = *PlaceRows(rows, {{288, 173}, {907, 640}}, 1)[gamma].SliderTrack();
  const auto at = [&](float share) { return track.min.x + track.width() * share; };
  ui.MoveMouse(at(0.5f), track.min.y);
  ui.SetDown(Key::kMouseLeft, true);
  // The press alone already writes. The figures fit a track from 0.5 to 1.5 in steps of 0.05: the
  // middle is 1, a share of 0.52 gives 1.02 and stays at 1, and 0.93 gives 1.43 and goes to 1.45.
  EXPECT_EQ(Saved("cvar.vn_gamma"), "1");
  ui.MoveMouse(at(0.51f), track.min.y);
  ui.MoveMouse(at(0.52f), track.min.y);
  EXPECT_EQ(log.Count("VN settings: DISPLAY / Gamma -> "), 1) << "within a step nothing changes";
  ui.MoveMouse(at(0.93f), track.min.y);
  EXPECT_EQ(Saved("cvar.vn_gamma"), "1.45");
  ui.SetDown(Key::kMouseLeft, false);
  ui.MoveMouse(at(0.1f), track.min.y);
  EXPECT_EQ(Saved("cvar.vn_gamma"), "1.45") << "the drag ends with the button";
  // Two writes in all, 1 and 1.45: the small moves and the one after the release add none.
  EXPECT_EQ(log.Count("(mouse)"), 2);
}

}  // namespace
}  // namespace varnok::menu

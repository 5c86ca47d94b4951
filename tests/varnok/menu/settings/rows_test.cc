// The rows of the six tabs, as the settings file and the flags make them.
#include "qor/cvar/registry.h"
#include "tests/varnok/menu/settings/settings_test.h"
#include "varnok/menu/settings/screen.h"
#include "varnok/menu/settings/side_panel.h"

namespace varnok::menu {
namespace {

using qor::cvar::GetFlagByName;
using testing::ElementsAre;

// One row check: `stored` goes into the settings under `key`, the rows of `tab` are built anew,
// and the text of the row named `label` must equal `shown`. None of the cases below gives a group,
// so each takes the first row of its label in the tab.
struct ShownCase {
  std::string_view key;
  std::string_view stored;
  int tab;
  std::string_view label;
  std::string_view shown;
  std::string_view group = {};
};

// Among them the hand-edited values that must not reach a row: not a number, infinite, empty.
constexpr ShownCase kShownCases[] = {
    {"cvar.vn_gamma", "nan", kTabDisplay, "Gamma", "0.50"},
    {"cvar.vn_gamma", "0.975", kTabDisplay, "Gamma", "1.00"},
    {"cvar.vn_brightness", "0.6", kTabDisplay, "Brightness", "+1"},
    {"cvar.vn_brightness", "1e999", kTabDisplay, "Brightness", "0"},
    {"cvar.vn_fov", "-nan", kTabDisplay, "Field of view", "86°"},
    {"cvar.vn_fov", "90.5", kTabDisplay, "Field of view", "91°"},
    {"cvar.prismark_hud_scale", "120", kTabGameplay, "HUD scale", "100%"},
    {"cvar.prismark_hud_scale", "inf", kTabGameplay, "HUD scale", "50%"},
    {"cvar.vn_vehicle_camera_sensitivity", "10", kTabControls, "Vehicle camera sensitivity",
     "100%"},
    {"cvar.vn_camera_sensitivity", "10", kTabControls, "Camera sensitivity", "25%"},
    {"cvar.vn_mouse_sensitivity", "0.35", kTabControls, "Mouse sensitivity", "0.35×"},
    {"cvar.vn_voice_volume", "250", kTabAudio, "Voice volume", "250%"},
    {"cvar.vn_voice_mode", "open", kTabAudio, "Voice chat", "Open mic"},
    {"cvar.vn_voice_mode", "shout", kTabAudio, "Voice chat", "Push to talk"},
    {"cvar.vn_menu_music", "", kTabAudio, "Menu music", "On"},
    {"cvar.vn_menu_music", "false", kTabAudio, "Menu music", "Off"},
    {"game.GstAudio.SoundSystemSize", "2", kTabAudio, "Sound system", "Home cinema"},
    {"game.GstInput.Scheme1Sensitivity", "0.333", kTabControls, "Game sensitivity", "33%"},
    {"game.GstInput.Scheme1Sensitivity", "nan", kTabControls, "Game sensitivity", "0%"},
    {"game.GstInput.Scheme1Sensitivity", "", kTabControls, "Game sensitivity", "50%"},
    {"cvar.vn_button_prompts", "ps2", kTabControls, "Button prompts", "PlayStation 3"},
    {"cvar.mnk_mode", "yes", kTabControls, "Keyboard & mouse", "Off"},
    {"cvar.mnk_mode", "on", kTabControls, "Keyboard & mouse", "On"},
    {"cvar.vn_smg_sights_no_crosshair", "1", kTabGameplay, "Iron Sight crosshair", "Hidden"},
    {"cvar.user_language", "6", kTabGameplay, "Game language", "Italian"},
    {"cvar.prismark_scaling", "nis", kTabGraphics, "Spatial upscaler", "AMD FSR 1"},
    {"cvar.native_gi_distance", "4.000000", kTabGraphics, "GI distance", "Full (F8 panel)"},
    {"cvar.anisotropic_override", "5", kTabGraphics, "Texture filtering", "16×"},
    {"cvar.native_grass_radius", "180", kTabGraphics, "Grass distance", "Low"},
};

// All cases share one menu, and nothing takes a stored value back. A later case therefore runs
// with the last value of every earlier key still in place, which matters when adding a case whose
// row also depends on another key.
TEST_F(SettingsTest, RowsShowTheStoredValueOrTheirFallback) {
  Create();
  for (const ShownCase& c : kShownCases) {
    // The text goes in past the row's own handler, as a hand edit would, so the row has to cope
    // with it when it is built. A HUD scale of 120 arrives unchanged and must show as 100%, while
    // "inf" must show 50%.
    menu->settings.Set(c.key, c.stored);
    // The loop goes on after a failed case and several cases share a label, so the message names
    // the key and the stored text.
    EXPECT_EQ(Shown(c.tab, c.label, c.group), c.shown) << c.key << " = \"" << c.stored << "\"";
  }
}

// The rows of the last frame keep their handlers, and the menu the values it has read; neither
// may hide a value that changed outside the menu.
TEST_F(SettingsTest, AValueChangedOutsideTheMenuShowsInTheNextFrame) {
  struct Change {
    int tab;
    std::string_view label;
    // A plain function pointer, so the lambdas below can capture nothing and get the menu as their
    // argument.
    void (*change)(GameMenu&);
    std::string_view shown;
  };
  // The order within a label counts. Field of view first gets 95 through the flag, then 80 through
  // the settings, and the second step must win over what the first left behind. Ambient occlusion
  // goes the same way, from Off to On.
  const Change changes[] = {
      {kTabDisplay, "Field of view", [](GameMenu&) { qor::cvar::SetFlagByName("vn_fov", "95"); },
       "95°"},
      {kTabDisplay, "Field of view", [](GameMenu& menu) { menu.settings.Set("cvar.vn_fov", "80"); },
       "80°"},
      {kTabGraphics, "Ambient occlusion",
       [](GameMenu&) { qor::cvar::SetFlagByName("native_ao_mode", "0"); }, "Off"},
      {kTabGraphics, "Ambient occlusion",
       [](GameMenu& menu) { menu.settings.Set("cvar.native_ao_mode", "1"); }, "On"},
      {kTabControls, "Keyboard & mouse",
       [](GameMenu&) { qor::cvar::SetFlagByName("mnk_mode", "false"); }, "Off"},
      {kTabAudio, "Sound system",
       [](GameMenu& menu) { menu.settings.Set("game.GstAudio.SoundSystemSize", "2"); },
       "Home cinema"},
  };
  // The menu has to be on its settings page with rows already drawn, or there would be no kept
  // rows that could hide a change.
  Open(kTabDisplay);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.label);
    // The tab is drawn with the old value before the change. Without these frames the check would
    // build its rows for the first time, and a stale value could not show up.
    ShowSettingsRows(*menu, c.tab);
    ui.RunFrames();
    // No frame may run between this change and the check, since the check is about rows that still
    // come from the frame before it.
    c.change(*menu);
    // Built into the rows that the last frame gave back.
    EXPECT_EQ(Shown(c.tab, c.label), c.shown);
  }

  // A kept handler still writes its own flag.
  ShowSettingsRows(*menu, kTabDisplay);
  ui.RunFrames();
  // The slider is moved after several tabs have passed through the same kept rows, so a handler
  // left over from another row would write a different key.
  Row(Rows(kTabDisplay), "Field of view").on_slide(100);
  EXPECT_EQ(Saved("cvar.vn_fov"), "100");
  // The two stores hold different texts for one value: the settings keep "100" as the row wrote
  // it, and the flag reads back with six decimals. Comparing one with the other as strings would
  // fail.
  EXPECT_EQ(GetFlagByName("vn_fov"), "100.000000");
  ui.RunFrames();
  EXPECT_EQ(Shown(kTabDisplay, "Field of view"), "100°");
}

// Create gets no settings text, so none of these options has a stored value and each row must show
// its default instead of a blank or the first choice.
TEST_F(SettingsTest, GameOptionsThatAreNotStoredShowTheGamesOwn) {
  Create();
  EXPECT_EQ(Shown(kTabAudio, "Sound system"), "Hi-fi");
  EXPECT_EQ(Shown(kTabAudio, "Voiceover language"), "Localized");
  EXPECT_EQ(Shown(kTabGameplay, "Telemetry"), "On");
  // The group is named because Row would otherwise return the first "Invert flight" of the tab,
  // whichever group that is in.
  EXPECT_EQ(Shown(kTabControls, "Invert flight", "Controller"), "Normal");
  Row(Rows(kTabControls), "Invert flight", "Controller").on_choice(1);
  // Choice 1 stores 0 here, whereas choice 1 of "Invert vehicle" stores 1 in a later test. The
  // flight option counts the other way round, so the two rows cannot share one mapping from choice
  // to value.
  EXPECT_EQ(Saved("game.GstInput.Scheme3FlipY"), "0");
  EXPECT_EQ(Shown(kTabControls, "Game vibration"), "Fairly strong");
}

TEST_F(SettingsTest, AnEmptyAntialiasingShowsTheFxaaThatRuns) {
  // The flag is set before Create, so the menu already meets it when it builds its first rows.
  const test::ScopedFlag aa("vn_post_aa", "");
  Create();
  EXPECT_EQ(Shown(kTabGraphics, "Antialiasing"), "FXAA");
  menu->settings.Set("cvar.vn_post_aa", "off");
  EXPECT_EQ(Shown(kTabGraphics, "Antialiasing"), "Off");
}

TEST_F(SettingsTest, RowsWriteTheTextsThatTheirReadersExpect) {
  Create();
  // With this set, the rows hand game options on to the game as well as to the file. The next test
  // leaves it alone and expects no setSetting call.
  menu->game_menu_seen = true;
  // Builds the tab's rows anew for each change, so every handler starts from the values written so
  // far. Row returns a reference into the rows, which is why they are held in a local until the
  // handler has run.
  const auto use = [&](int tab, std::string_view label, auto&& change) {
    const SettingRows rows = Rows(tab);
    change(Row(rows, label));
  };
  use(kTabControls, "Keyboard & mouse", [](const SettingRow& row) { row.on_choice(0); });
  EXPECT_EQ(Saved("cvar.mnk_mode"), "false");
  // This slider stores its percent as it stands, 85 for 85%. The game's sensitivity below stores a
  // fraction, so 45 becomes "0.45"; mixing up the two units would be off by a factor of 100.
  use(kTabGameplay, "HUD scale", [](const SettingRow& row) { row.on_slide(85); });
  EXPECT_EQ(Saved("cvar.prismark_hud_scale"), "85");
  use(kTabDisplay, "Gamma", [](const SettingRow& row) { row.on_slide(1.25f); });
  EXPECT_EQ(Saved("cvar.vn_gamma"), "1.25");
  use(kTabControls, "Game sensitivity", [](const SettingRow& row) { row.on_slide(45); });
  EXPECT_EQ(Saved("game.GstInput.Scheme1Sensitivity"), "0.45");
  // One row stands for two flags, and its choice 3 turns on both of them.
  use(kTabControls, "Left stick", [](const SettingRow& row) { row.on_choice(3); });
  EXPECT_EQ(Saved("cvar.vn_invert_ls_x"), "true");
  EXPECT_EQ(Saved("cvar.vn_invert_ls_y"), "true");
  // What is stored is the value behind the choice and not its index: choice 2 writes "3".
  use(kTabGraphics, "GI distance", [](const SettingRow& row) { row.on_choice(2); });
  EXPECT_EQ(Saved("cvar.native_gi_distance"), "3");

  // The sensitivity change above may have left calls of its own, and the list below is compared
  // exactly, from its first entry to its last.
  game->calls.clear();
  const SettingRows controls = Rows(kTabControls);
  // One choice writes two schemes. Both setSetting calls have to come before the applySettings
  // call, which is made once for the pair; ElementsAre checks that order and that nothing else was
  // called.
  Row(controls, "Invert vehicle", "Controller").on_choice(1);
  EXPECT_EQ(Saved("game.GstInput.Scheme2FlipY"), "1");
  EXPECT_EQ(Saved("game.GstInput.Scheme4FlipY"), "1");
  EXPECT_THAT(game->calls,
              ElementsAre("setSetting|GstInput,Scheme2FlipY,1",
                          "setSetting|GstInput,Scheme4FlipY,1", "applySettings|GstInput"));
  EXPECT_TRUE(menu->LookInverted());
}

// Here game_menu_seen is not set, unlike in the test above. The choice must still be saved at
// once, so that it is not lost while the game cannot take it.
TEST_F(SettingsTest, GameOptionsWaitInTheFileUntilTheGameHasItsMenu) {
  Create();
  Row(Rows(kTabAudio), "Sound system").on_choice(0);
  EXPECT_EQ(Saved("game.GstAudio.SoundSystemSize"), "0");
  // Only setSetting is ruled out; other calls to the game may have been made.
  EXPECT_THAT(game->calls, testing::Not(testing::Contains(testing::StartsWith("setSetting"))));
}

TEST_F(SettingsTest, TheAudioResetLeavesTheMusicAndTheGreyedRows) {
  // Three values that differ from what the rows show by default. After the reset the sound system
  // must go from 2 to "Hi-fi" and the voice chat from off to "Push to talk", while the music
  // volume must stay at 40.
  Create(
      "cvar.vn_music_volume = 40\ngame.GstAudio.SoundSystemSize = 2\ncvar.vn_voice_mode = off\n");
  const SettingRows rows = Rows(kTabAudio);
  ASSERT_EQ(rows.size(), 14u);
  for (std::string_view greyed :
       {"Effects volume", "Menu music volume", "Menu sounds", "Menu sound volume"}) {
    EXPECT_TRUE(Row(rows, greyed).disabled) << greyed;
  }
  // The action comes from rows built before the reset. The checks after it build new ones through
  // Shown, as these keep the values they were built with.
  Row(rows, "Reset page").action();
  EXPECT_EQ(Shown(kTabAudio, "Master volume"), "100%");
  EXPECT_EQ(Shown(kTabAudio, "Sound system"), "Hi-fi");
  EXPECT_EQ(Shown(kTabAudio, "Voiceover language"), "Localized");
  EXPECT_EQ(Shown(kTabAudio, "Voice chat"), "Push to talk");
  EXPECT_EQ(Shown(kTabAudio, "Microphone sensitivity"), "50%");
  EXPECT_EQ(Shown(kTabAudio, "Music volume"), "40%");
}

TEST_F(SettingsTest, ControlsLockTheirRowsByTheFlagsThatTheyNeed) {
  Create("cvar.mnk_mode = on\ncvar.mnk_mouse = false\ncvar.vn_vibration = false\n");
  SettingRows rows = Rows(kTabControls);
  // With mnk_mode on and mnk_mouse off, "Mouse sensitivity" stays usable and "Invert flight" does
  // not, so the two locks cannot be merged into one condition. In the same way vn_vibration greys
  // the vibration strength but leaves the aim assist strength alone.
  EXPECT_FALSE(Row(rows, "Mouse sensitivity").disabled);
  EXPECT_TRUE(Row(rows, "Invert flight").disabled);
  EXPECT_EQ(Row(rows, "Invert flight").disabled_note, "Used when Keyboard & mouse is on.");
  EXPECT_TRUE(Row(rows, "Vibration strength").disabled);
  EXPECT_FALSE(Row(rows, "Aim assist strength").disabled);
  // The settings page opens the bindings by its own tab, the setup by these rows.
  menu->page = Page::kSettings;
  EXPECT_EQ(Rows(kTabControls).size(), 31u);
  menu->page = Page::kSetupSettings;
  rows = Rows(kTabControls);
  // The setup has two rows more than the settings page. The count is asserted because rows[30] and
  // rows[32], the last one, are read without a bounds check.
  ASSERT_EQ(rows.size(), 33u);
  EXPECT_EQ(rows[30].label, "Button remapping");
  EXPECT_EQ(rows[32].label, "Performance metrics");
}

TEST_F(SettingsTest, RowsOfTheOtherTabs) {
  Create();
  EXPECT_EQ(Rows(kTabEnhancements).size(), 1u);
  // The number 7 must give as many rows as the gameplay tab, not an empty page.
  EXPECT_EQ(Rows(7).size(), Rows(kTabGameplay).size());
  EXPECT_EQ(Rows(kTabGameplay).size(), 10u);
  // The upscaler changes how many rows there are, 17 with bilinear and 18 with fsr, and not just
  // which are greyed. A row of this tab is therefore better found by its label than by its
  // position.
  menu->settings.Set("cvar.prismark_scaling", "bilinear");
  EXPECT_EQ(Rows(kTabGraphics).size(), 17u);
  menu->settings.Set("cvar.prismark_scaling", "fsr");
  EXPECT_EQ(Rows(kTabGraphics).size(), 18u);
}

TEST_F(SettingsTest, TemporalUpscalersGreyTheRowsThatTheyReplace) {
  Create("cvar.vn_temporal = dlss\ncvar.prismark_scaling = bilinear\n");
  // `disabled` is settled when the rows are built, so they are fetched again after each change of
  // vn_temporal.
  SettingRows rows = Rows(kTabGraphics);
  EXPECT_TRUE(Row(rows, "Antialiasing").disabled);
  EXPECT_TRUE(Row(rows, "Spatial upscaler").disabled);
  EXPECT_TRUE(Row(rows, "Sharpness").disabled);
  // Each mode greys its own set: dlss takes all three rows, taa takes the antialiasing but leaves
  // the sharpness, and fsr3 leaves the antialiasing usable.
  menu->settings.Set("cvar.vn_temporal", "taa");
  rows = Rows(kTabGraphics);
  EXPECT_TRUE(Row(rows, "Antialiasing").disabled);
  EXPECT_FALSE(Row(rows, "Sharpness").disabled);
  menu->settings.Set("cvar.vn_temporal", "fsr3");
  rows = Rows(kTabGraphics);
  EXPECT_FALSE(Row(rows, "Antialiasing").disabled);
}

struct ScreenCase {
  std::string_view settings;
  DisplayMode desktop;
  // The size choices in their expected order; left empty, they are not compared, as in the
  // borderless case.
  std::vector<std::string_view> sizes;
  std::string_view window_mode;
  std::string_view resolution;
  std::string_view refresh;
  std::string_view refresh_help;
};

TEST_F(SettingsTest, DisplayRowsFollowTheListedModes) {
  // 2560 × 1440 and 1920 × 1080 are each listed at two rates, so five modes must become three
  // sizes, each offered once and the largest first.
  const std::vector<DisplayMode> modes{{2560, 1440, 59.94f},
                                       {2560, 1440, 144},
                                       {1920, 1080, 60},
                                       {1920, 1080, 144},
                                       {1280, 720, 60}};
  const std::vector<MonitorInfo> displays{{"left", 2560, 1440, true}, {"right", 1920, 1080, false}};
  // In the second case the saved mode is not among the listed ones: its size is added at the end
  // with a note, and no rate is shown. An unreadable mode falls back to borderless at the
  // desktop's size. With a window, only sizes below the 2560 × 1440 desktop are offered, and 143.5
  // Hz counts as close enough to 144 to bring no advice. A desktop of 0 × 0 limits nothing, so all
  // sizes appear, and the unlisted 1000 × 1000 shows as "Default".
  const ScreenCase cases[] = {
      {"fullscreen = on\nfullscreen_mode = 1920x1080@144\n",
       {2560, 1440, 59.94f},
       {"2560 × 1440", "1920 × 1080", "1280 × 720"},
       "Fullscreen",
       "1920 × 1080",
       "144 Hz",
       "Fullscreen switches your screen to its highest refresh rate."},
      {"fullscreen = on\nfullscreen_mode = 3440x1440@100\n",
       {2560, 1440, 59.94f},
       {"2560 × 1440", "1920 × 1080", "1280 × 720", "3440 × 1440 (not on this display)"},
       "Fullscreen",
       "3440 × 1440 (not on this display)",
       "",
       "Fullscreen switches your screen to its highest refresh rate."},
      {"fullscreen = on\nfullscreen_mode = junk\n",
       {2560, 1440, 59.94f},
       {},
       "Borderless",
       "2560 × 1440",
       "59.94 Hz",
       "Windows runs your screen at 59.94 Hz, but it can run at 144 Hz. Your screen shows at most "
       "60 pictures a second until then."},
      {"window_width = 1600\nwindow_height = 900\n",
       {2560, 1440, 143.5f},
       {"Default", "1280 × 720", "1600 × 900", "1920 × 1080"},
       "Windowed",
       "1600 × 900",
       "143.50 Hz",
       "The game uses the refresh rate Windows has set for your screen."},
      {"window_width = 1000\nwindow_height = 1000\n",
       {0, 0, 0},
       {"Default", "1280 × 720", "1600 × 900", "1920 × 1080", "2560 × 1440", "3200 × 1800"},
       "Windowed",
       "Default",
       "",
       "The game uses the refresh rate Windows has set for your screen."},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.settings);
    Create(c.settings);
    // The screen is made by hand and passed to DisplayRows, so the result does not depend on the
    // monitor of the machine that runs the test.
    const Screen screen{0, displays, modes, c.desktop};
    const SettingRows rows = DisplayRows(*menu, screen);
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(Row(rows, "Window mode").ValueText(), c.window_mode);
    // Taken by position, so a row inserted before it breaks this check; the count asserted above
    // keeps the index in range.
    const SettingRow& size = rows[2];
    EXPECT_EQ(size.ValueText(), c.resolution);
    if (!c.sizes.empty()) {
      EXPECT_THAT(size.choices, testing::ElementsAreArray(c.sizes));
    }
    EXPECT_EQ(Row(rows, "Refresh rate").value_text, c.refresh);
    EXPECT_EQ(Row(rows, "Refresh rate").help, c.refresh_help);
  }
}

TEST_F(SettingsTest, TheWindowModeSwitchesAtOnceAndKeepsTheExclusiveSize) {
  Create("fullscreen = on\nfullscreen_mode = 1920x1080@144\nmonitor = 7\n");
  // Monitor 7 is stored but only two displays exist. The row must settle on the last one, "Display
  // 2", instead of reading past the list.
  const Screen screen{7,
                      {{"a", 2560, 1440, true}, {"b", 1920, 1080, false}},
                      {{1920, 1080, 144}, {2560, 1440, 60}},
                      {2560, 1440, 60}};
  const SettingRows rows = DisplayRows(*menu, screen);
  EXPECT_EQ(Row(rows, "Monitor").ValueText(), "Display 2  ·  1920 × 1080");
  // Choice 0 is the window: it turns fullscreen off but leaves fullscreen_mode alone, so that
  // choice 2 can bring back 1920x1080@144.
  Row(rows, "Window mode").on_choice(0);
  EXPECT_EQ(Saved("fullscreen"), "off");
  EXPECT_EQ(Saved("fullscreen_mode"), "1920x1080@144");
  Row(DisplayRows(*menu, screen), "Window mode").on_choice(2);
  EXPECT_EQ(Saved("fullscreen_mode"), "1920x1080@144");
  // Choice 1 is borderless and overwrites the mode with "desktop", which loses the exclusive size.
  // The next choice 2 has to find a new one: the desktop's 2560x1440 at the highest rate listed
  // for it, 60.
  Row(DisplayRows(*menu, screen), "Window mode").on_choice(1);
  EXPECT_EQ(Saved("fullscreen_mode"), "desktop");
  Row(DisplayRows(*menu, screen), "Window mode").on_choice(2);
  EXPECT_EQ(Saved("fullscreen_mode"), "2560x1440@60") << "the desktop at its highest rate";
  // One request for each of the four choices, in order. Borderless and exclusive both ask for
  // true, so this list alone does not tell them apart.
  EXPECT_THAT(fullscreen_requests, ElementsAre(false, true, true, true));
}

TEST_F(SettingsTest, AFrameLimitOutsideTheGameCapsTheOfferedRates) {
  Create();
  // Set before the rows are built. A rate equal to the limit stays on offer, so 60 is the last
  // choice.
  game->frame_cap = 60;
  const SettingRows rows = Rows(kTabDisplay);
  const SettingRow& rate = Row(rows, "Frame rate");
  EXPECT_THAT(rate.choices, ElementsAre("30 (Xbox 360)", "60"));
  EXPECT_TRUE(rate.help.ends_with(
      "A frame limit of 60 is set outside the game (your graphics driver or a tool), so the most "
      "offered is 60."));
}

TEST_F(SettingsTest, YourPcRemembersTheTimingOfAnEarlierRun) {
  Create();
  EXPECT_EQ(YourPc(*menu)[2].value, "Not run yet");
  // Done without a stored timing is a state of its own: the row names a level but says that it was
  // not timed.
  menu->settings.Set("auto_detect_gpu", "done");
  EXPECT_EQ(YourPc(*menu)[2].value, "High (not timed yet)");
  menu->settings.Set("nis_support_gpu", "NVIDIA GeForce RTX 3060 (TM) ");
  EXPECT_EQ(YourPc(*menu)[0].value, "RTX 3060 ");

  // The benchmark runs in one run only; the ratio it gave stays in the file.
  Create("auto_detect_gpu = pending\n");
  // Set before the frames run, so the benchmark measures it: 5.58 × 6.2 = 34.596, which must come
  // out as "Medium".
  game->gpu_time = 5.58 * 6.2;
  Show(Page::kMainMenu);
  ui.RunFor(std::chrono::seconds(4));
  // Asserted, because an unfinished benchmark would have left nothing in the file for the next
  // menu to remember.
  ASSERT_EQ(Saved("auto_detect_gpu"), "done");
  // A new menu on the file that the first one wrote stands for a restart of the program.
  Create(user_dir.Read("varnok-settings.txt"));
  EXPECT_EQ(YourPc(*menu)[2].value, "Medium");
  // The file says done, so no benchmark runs again, yet the row follows the new time at once: 5.58
  // × 12 = 66.96 turns "Medium" into "Low".
  game->gpu_time = 5.58 * 12;
  EXPECT_EQ(YourPc(*menu)[2].value, "Low");
}

}  // namespace
}  // namespace varnok::menu

/*
 * Checks private matches from the stored choices to the hosting itself. The first tests take the
 * choices alone: how they are read, stepped, typed into and turned into hosting options. The
 * others run the menu, where hosting ends in a refusal on the platform of the test, which shows
 * that the choices are kept and the backend is put back. The last test therefore sets the hosting
 * state by hand and supplies the status file, to follow a match from its registration to the
 * player's return.
 */
#include "qor/base/environment.h"
#include "qor/cvar/registry.h"
#include "tests/support/scoped_state.h"
#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/private_match_state.h"

namespace varnok::menu {
namespace {

using testing::ElementsAre;

Settings SettingsWith(std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  Settings settings{""};
  for (const auto& [key, value] : values) settings.Set(key, value);
  return settings;
}

TEST(PrivateMatchChoices, TheSettingsAreReadByTheirRules) {
  const PrivateMatchChoices absent = ReadPrivateMatchChoices(Settings{""});
  EXPECT_EQ(absent.map, 0);
  EXPECT_TRUE(absent.upnp);
  EXPECT_EQ(absent.port, "18300");
  EXPECT_EQ(absent.tick, 60);

  // Values outside the rules do not fail the reading. A tick of 100 falls back to 60, a map of 9
  // is brought down to kAllMaps, and words in place of a switch's value leave it at its default:
  // UPnP on, LAN off.
  const PrivateMatchChoices odd =
      ReadPrivateMatchChoices(SettingsWith({{"private_match_tick", "100"},
                                            {"private_match_map", "9"},
                                            {"private_match_upnp", "no"},
                                            {"private_match_lan", "true"}}));
  EXPECT_EQ(odd.tick, 60);
  EXPECT_EQ(odd.map, kAllMaps);
  EXPECT_TRUE(odd.upnp);
  EXPECT_FALSE(odd.lan);
  // The map is bounded below as well: -3 becomes 0.
  EXPECT_EQ(ReadPrivateMatchChoices(SettingsWith({{"private_match_map", "-3"}})).map, 0);

  PrivateMatchChoices choices{.map = 2, .lan = true, .name = "Mine", .port = "18301", .tick = 30};
  Settings settings{""};
  WritePrivateMatchChoices(choices, settings);
  const PrivateMatchChoices back = ReadPrivateMatchChoices(settings);
  EXPECT_EQ(back.map, 2);
  EXPECT_TRUE(back.lan);
  EXPECT_EQ(back.name, "Mine");
  EXPECT_EQ(back.tick, 30);
}

TEST(PrivateMatchChoices, RowsShowAndTakeTextAsTheChoicesStand) {
  PrivateMatchChoices choices;
  EXPECT_THAT(ShownPrivateMatchRows(choices),
              ElementsAre(kRowName, kRowPasswordOn, kRowMap, kRowTick, kRowNetwork, kRowListed,
                          kRowUpnp, kRowPort, kRowHost));
  // A LAN match loses the rows for listing and UPnP, and switching the password on adds the row
  // for typing it.
  choices.lan = true;
  choices.password_on = true;
  EXPECT_THAT(ShownPrivateMatchRows(choices),
              ElementsAre(kRowName, kRowPasswordOn, kRowPassword, kRowMap, kRowTick, kRowNetwork,
                          kRowPort, kRowHost));
  EXPECT_FALSE(StepPrivateMatchRow(choices, kRowUpnp, 1)) << "a LAN match has no UPnP";

  PrivateMatchChoices typing;
  // The port's row is shown in this state but takes no text.
  EXPECT_FALSE(TypedPrivateMatchRow(typing, kRowPort)) << "online with UPnP: automatic";
  // Quotes and backslashes are dropped from a name, while its spaces stay.
  TypeIntoPrivateMatchRow(typing, kRowName, U"My \"best\\ match", 0);
  EXPECT_EQ(typing.name, "My best match");
  // A password loses spaces and quotes, which leaves "secret". The last argument then deletes one
  // character from the end, which gives "secre".
  TypeIntoPrivateMatchRow(typing, kRowPassword, U"se cret\"", 1);
  EXPECT_EQ(typing.password, "secre");
  typing.upnp = false;
  // Digits alone are taken, 1234567 here, and the port is full after five of them: 12345.
  TypeIntoPrivateMatchRow(typing, kRowPort, U"1a234567", 0);
  EXPECT_EQ(typing.port, "12345");
  // The map steps round in a ring: back from 0 comes kAllMaps, and forward from there comes 0
  // again.
  StepPrivateMatchRow(typing, kRowMap, -1);
  EXPECT_EQ(typing.map, kAllMaps);
  StepPrivateMatchRow(typing, kRowMap, 1);
  EXPECT_EQ(typing.map, 0);

  // The port 99 would be out of range, but with UPnP on it is not used and 0 is passed on. The
  // empty name is made from the player's, or is a general one if the player has none either.
  PrivateMatchChoices online{.upnp = true, .port = "99", .password = "pw"};
  const PrivateMatchOptions options = PrivateMatchOptionsOf(online, "Ada");
  EXPECT_THAT(options.maps, ElementsAre("wake"));
  EXPECT_EQ(options.name, "Ada's match");
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.password, "") << "the password is off";
  online.map = kAllMaps;
  EXPECT_THAT(PrivateMatchOptionsOf(online, "").maps,
              ElementsAre("wake", "guadalcanal", "iwo", "coral"));
  EXPECT_EQ(PrivateMatchOptionsOf(online, "").name, "Custom match");
}

TEST_F(PauseTest, HostingIsRefusedWithTheReasonAndTheChoicesSurvive) {
  constexpr std::string_view kPort =
      "The port is a number from 1024 to 65535 (18300 is the usual one).";
  constexpr std::string_view kPlatform = "Hosting a match needs Windows for now.";
  struct Case {
    PrivateMatchChoices choices;
    std::string_view message;
  };
  // The order of the checks shows in the messages: first the password, then the port, then the
  // platform. The port counts only with UPnP off, so an empty one passes with it on. 1023 is just
  // below the range, and 65535, its upper end, gets as far as the platform's refusal.
  const Case cases[] = {
      {{.password_on = true}, "Type the match's password, or switch Password off."},
      {{.upnp = false, .port = "1023"}, kPort},
      {{.upnp = false, .port = ""}, kPort},
      {{.upnp = true, .port = ""}, kPlatform},
      {{.upnp = false, .port = "65535", .tick = 30}, kPlatform},
  };
  Create();
  for (const Case& c : cases) {
    OpenPrivateMatch(*menu);
    menu->State<PrivateMatchState>().choices = c.choices;
    HostPrivateMatch(*menu);
    EXPECT_EQ(menu->State<PrivateMatchState>().message, c.message) << c.choices.port;
    EXPECT_FALSE(menu->State<PrivateMatchState>().hosting);
  }
  // The choices are saved although the hosting was refused; these are the last case's.
  EXPECT_EQ(Saved("private_match_port"), "65535");
  EXPECT_EQ(Saved("private_match_tick"), "30");
  // The file keeps the match's password, so only its owner may read it.
  EXPECT_EQ(std::filesystem::status(menu->settings.file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PauseTest, TheKeysEditThePageAndTheChoicesAreSavedAtOnce) {
  Create("player_name = Ada\n");
  OpenPrivateMatch(*menu);
  ui.RunFrames();
  EXPECT_EQ(menu->State<PrivateMatchState>().focus, kRowMap);
  // From map 0 to 1; Down then leads to the tick's row, where Left goes from 60 to 30. The file is
  // read while the page is still open, so a change is not held until the page is left.
  Tap(kPadRight);
  EXPECT_EQ(Saved("private_match_map"), "1");
  Tap(kPadDown);
  Tap(kPadLeft);
  EXPECT_EQ(Saved("private_match_tick"), "30");
  // With the name's row in focus the keyboard types into it: Fox, less one letter, is Fo.
  menu->State<PrivateMatchState>().focus = kRowName;
  ui.RunFrames();
  EXPECT_TRUE(PrivateMatchTakesText(*menu));
  ui.Type("Fox");
  ui.Press(Key::kBackspace);
  EXPECT_EQ(Saved("private_match_name"), "Fo");
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

TEST_F(PauseTest, ARefusedLanMatchPutsTheMainBackendBack) {
  // A host unlike the default, so that putting it back can be told from resetting it.
  qor::cvar::SetFlagByName("vn_online_host", "10.1.2.3");
  qor::cvar::SetFlagByName("vn_backend_registry", "");
  // The variable starts unset and must end unset: an empty value would not be the same.
  qor::UnsetEnv("VN_ONLINE_HOST");
  Create("private_match_lan = 1\n");
  menu->launcher.mode = true;
  OpenPrivateMatch(*menu);
  HostPrivateMatch(*menu);
  EXPECT_EQ(menu->State<PrivateMatchState>().message, "Hosting a match needs Windows for now.");
  // The LAN match had already moved this run to a backend on the same machine when it was refused,
  // so there is something to undo.
  EXPECT_TRUE(log.Has("VN browser: this run is on the backend at 127.0.0.1"));
  EXPECT_EQ(qor::cvar::GetFlagByName("vn_online_host"), "10.1.2.3");
  EXPECT_EQ(qor::cvar::GetFlagByName("vn_backend_registry"), "");
  EXPECT_FALSE(qor::GetEnv("VN_ONLINE_HOST"));
  EXPECT_EQ(menu->own_backend.host, "");
}

TEST_F(PauseTest, ALanMatchWhileTheGameRunsStartsTheProgramAgainOrSaysWhyNot) {
  // The program to start again is a file that does not exist, so the restart must fail.
  const test::ScopedEnv program("VN_RESTART_WITH", (user_dir / "none").native()),
      asked("VN_HOST_LAN_AT_START", std::nullopt);
  qor::cvar::SetFlagByName("vn_online_host", "10.1.2.3");
  Create("private_match_lan = 1\n");
  menu->launcher = {.mode = true, .game_started = true};
  OpenPrivateMatch(*menu);
  HostPrivateMatch(*menu);
  EXPECT_EQ(menu->State<PrivateMatchState>().message,
            "The game could not start again. Close it, start it again and host the LAN match "
            "first.");
  EXPECT_FALSE(qor::GetEnv("VN_HOST_LAN_AT_START")) << "a failed restart hands nothing over";
  EXPECT_EQ(qor::cvar::GetFlagByName("vn_online_host"), "10.1.2.3");
  // The running program must not quit when its successor could not be started.
  EXPECT_EQ(quits, 0);
}

TEST_F(PauseTest, AHostingAskedForBeforeARestartStartsOnTheLauncherHome) {
  // Set as the run before the restart would have left it.
  qor::SetEnv("VN_HOST_LAN_AT_START", "1");
  Create("private_match_lan = 1\n");
  menu->launcher.mode = true;
  menu->page = Page::kLauncherHome;
  HostLanAtStartTick(*menu);
  // The request is used up at once, or a later restart would host a match that nobody asked for.
  EXPECT_FALSE(qor::GetEnv("VN_HOST_LAN_AT_START"));
  EXPECT_EQ(menu->page, Page::kPrivateMatch);
  EXPECT_EQ(menu->State<PrivateMatchState>().focus, kRowHost);
  // The refusal shows that the hosting was really tried, and not just its page opened.
  EXPECT_EQ(menu->State<PrivateMatchState>().message, "Hosting a match needs Windows for now.");
  EXPECT_TRUE(
      log.Has("the LAN match asked for before the restart is hosted now (the game has not "
              "started)"));
}

TEST_F(PauseTest, AStartedMatchIsFollowedUntilThePlayerIsInItAndBack) {
  Create("player_name = Ada\n");
  PrivateMatchState& state = menu->State<PrivateMatchState>();
  // Set by hand, as HostPrivateMatch would be refused here before it got this far.
  state.hosting = true;
  state.hosting_since = ImGui::GetTime();
  menu->page = Page::kPrivateMatch;
  menu->open = true;
  const std::filesystem::path status = user_dir / "private_match" / "status.json";
  // The menu looks for the status file under this folder, so it is told before the frames that
  // read it.
  NotePrivateMatchPaths({}, user_dir.path());
  std::filesystem::create_directories(status.parent_path());
  user_dir.Write("private_match/status.json",
                 R"({"state": "registered", "gid": "g9", "address": "1.2.3.4:18300"})");
  // These frames read the status file, take the match as the player's own and begin to join it.
  ui.RunFrames(2);
  EXPECT_TRUE(state.own_match);
  EXPECT_TRUE(log.Has("VN private match: registered as game g9; joining it"));
  EXPECT_EQ(menu->join.join_address, "1.2.3.4:18300") << "no experimental-rate warning for it";

  // The home page of a test closes the menu, so the frame's step is run by hand.
  menu->page = Page::kMainMenu;
  // The player is back on the main menu after having joined, which is the sign to end the hosting.
  game->stage = kStageMainMenu;
  PrivateMatchTick(*menu);
  EXPECT_FALSE(state.hosting);
  EXPECT_TRUE(log.Has("VN private match: the player is back on the main menu: the match ends"));
}

}  // namespace
}  // namespace varnok::menu

// The deploy screen's pointer in the real program: xdotool's clicks on the window choose the
// sample title's kit, spawn point and battle, as its reports tell.
#include <fmt/core.h>
#include <gmock/gmock.h>

#include <regex>

#include "tests/support/hands/hands.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"
#include "tests/support/wait.h"
#include "varnok/app/info/version.h"
#include "varnok/input/deploy/deploy_screen.h"

namespace varnok {
namespace {

using test::Renderer;
using test::TitleWindow;

// The title reports each change of the pad, which the test waits for, as the pad is read only once
// a frame.
constexpr char kNothingPressed[] = "sample: pad 00000000 ";
constexpr char kGameAgain[] = "VN spawn mouse: the pointer is the game's again";
constexpr char kFree[] = "VN spawn mouse: the pointer is free (deploy screen)";

// Without the HUD and the gun the frames come sooner. The screen's deploy commands keep the pointer
// free for a while, and only frames that come often enough free it without them, so the screen
// sends one just before each pad read that comes a second or more after its last: the pointer stays
// free while the screen is up, however slowly a loaded machine lets the frames come.
constexpr char kOptions[] = "skip_menus\nreport_pad\nhud 0\nweapon 0\ndeploy_weapon_every 1\n";
constexpr char kSettings[] =
    "cvar.vsync = false\ncvar.vn_debug_spawn_mouse = true\ncvar.vn_button_prompts = xbox360\n";

class DeployWindow : public testing::Test {
 protected:
  explicit DeployWindow(std::string_view options = kOptions, std::string_view settings = kSettings)
      : run_{Renderer::kPlugin, options, settings} {}

  void SetUp() override {
    ASSERT_TRUE(run_.program().WaitFor("sample: screen match"));
    window_ = run_.FindWindow();
  }

  int Count(std::string_view text) {
    const std::string output = run_.program().output();
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  // Waits for `text` to turn up once more than it has so far.
  bool WaitForNext(std::string_view text, int before) {
    return run_.program().WaitFor(text, before + 1);
  }

  // Held until the title has read it from the pad, so that no reading misses it.
  void PressKey(std::string_view key, std::string_view pad_report) {
    const int before = Count(pad_report);
    test::XdotoolInput({"keydown", "--window", window_, std::string(key)});
    EXPECT_TRUE(WaitForNext(pad_report, before)) << key;
    const int released = Count(kNothingPressed);
    test::XdotoolInput({"keyup", "--window", window_, std::string(key)});
    EXPECT_TRUE(WaitForNext(kNothingPressed, released)) << key;
  }

  struct Geometry {
    float width, height;
  };
  Geometry WindowGeometry() {
    const std::string shell = test::Xdotool({"getwindowgeometry", "--shell", window_});
    const auto field = [&](const char* name) {
      std::smatch match;
      EXPECT_TRUE(std::regex_search(shell, match, std::regex(std::string(name) + "=(\\d+)")));
      return match.empty() ? 0.0f : std::stof(match[1]);
    };
    return {field("WIDTH"), field("HEIGHT")};
  }
  // A stage point's place in the window, as the overlay fits the stage into it.
  static std::pair<int, int> WindowPlace(const Geometry& window, StagePoint point) {
    const float scale = std::min(window.width / kStageWidth, window.height / kStageHeight);
    return {static_cast<int>((window.width - kStageWidth * scale) / 2 + point.x * scale),
            static_cast<int>((window.height - kStageHeight * scale) / 2 + point.y * scale)};
  }

  // Whether the overlay draws its pale mark at `mark` (or a pixel beside it).
  bool ShowsMark(const Geometry& window, StagePoint mark) {
    const auto [x, y] = WindowPlace(window, mark);
    const test::Picture picture = test::GrabWindow(window_);
    for (int dx = -2; dx <= 2; ++dx) {
      if (test::IsNear(picture.At(x + dx, y), 0xFFECAA, 40)) return true;
    }
    return false;
  }

  // Made once the overlay marks what lies under the pointer, which it does only while the pointer
  // is free; held until the overlay has taken the click, as its log line tells, and then `effect`
  // (the log line itself by default) is awaited.
  void Click(StagePoint point, StagePoint mark, std::string_view log_line,
             std::string_view effect = {}) {
    if (effect.empty()) effect = log_line;
    const Geometry window = WindowGeometry();
    const auto [x, y] = WindowPlace(window, point);
    const int effect_before = Count(effect);
    EXPECT_TRUE(test::WaitUntil([&] {
      test::XdotoolInput({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
      return ShowsMark(window, mark);
    })) << "no mark for "
        << log_line;
    const int logged = Count(log_line);
    // Buttons go through the X server's test input: the title's window takes no sent ones.
    test::XdotoolInput({"mousedown", "1"});
    EXPECT_TRUE(WaitForNext(log_line, logged)) << log_line;
    test::XdotoolInput({"mouseup", "1"});
    EXPECT_TRUE(WaitForNext(effect, effect_before)) << effect;
  }

  void OpenDeployScreen() {
    // The title's pause menu: Start, then "Redeploy", the third item.
    PressKey("p", "sample: pad 00000010 ");
    ASSERT_TRUE(run_.program().WaitFor("sample: screen pause"));
    PressKey("2", "sample: pad 00000002 ");
    PressKey("2", "sample: pad 00000002 ");
    PressKey("space", "sample: pad 00001000 ");
    ASSERT_TRUE(run_.program().WaitFor("sample: screen deploy"));
    ASSERT_TRUE(run_.program().WaitFor(kFree));
  }

  TitleWindow run_;
  std::string window_;
};

// A point of the ring with which the overlay marks the capture point nearest the pointer.
StagePoint Ring(StagePoint point) { return {point.x + 17, point.y}; }

struct LoggedPoint {
  std::string name;
  int order;
  float x, z;
  int owner, shown;
};

// As the pointer logs them when it is freed, with `vn_debug_spawn_mouse`.
std::vector<LoggedPoint> LoggedPoints(const std::string& output) {
  const std::regex line(
      "VN spawn mouse: capture point (.+?) index -?\\d+ order (\\d+) letter . at x (-?[\\d.]+) z "
      "(-?[\\d.]+), owner (\\d+), shown (-?\\d+)");
  std::vector<LoggedPoint> points;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    points.push_back({(*it)[1], std::stoi((*it)[2]), std::stof((*it)[3]), std::stof((*it)[4]),
                      std::stoi((*it)[5]), std::stoi((*it)[6])});
  }
  return points;
}

TEST_F(DeployWindow, ClicksChooseTheKitAndTheFlagAndEnterTheBattle) {
  OpenDeployScreen();
  const std::vector<LoggedPoint> points = LoggedPoints(run_.program().output());
  ASSERT_FALSE(points.empty());

  // The title opens the screen on the rifleman (kit 0); the first card is the engineer.
  Click({120, 300}, {102, 357}, "VN spawn mouse: kit card 0 clicked (kit 1, was 0)",
        "sample: command selectKit|1");

  // The title's player is on team 1; the pointer knows no team yet, so it steps towards any point,
  // and the title's list never reaches one of the other team.
  const auto point_of = [&](int owner) {
    auto point = std::ranges::find(points, owner, &LoggedPoint::owner);
    if (point == points.end()) {
      ADD_FAILURE() << "no point of team " << owner;
      point = points.begin();
    }
    CapturePoint place;
    place.x = point->x;
    place.z = point->z;
    return std::pair(MapPlace(place), static_cast<int>(points.size()) - 1 - point->order);
  };
  const auto [enemy, enemy_number] = point_of(2);
  Click(enemy, Ring(enemy), "VN spawn mouse: map clicked at stage",
        "VN spawn mouse: spawn point " + std::to_string(enemy_number) + " not reached");

  // The steps towards the enemy's point may have passed this one.
  const auto [own, number] = point_of(1);
  const std::string chosen = "sample: command selectSpawnPoint|" + std::to_string(number);
  const int chosen_before = Count(chosen);
  Click(own, Ring(own), "VN spawn mouse: map clicked at stage", chosen);
  EXPECT_TRUE(run_.program().WaitFor("(number " + std::to_string(number) + ")"));
  EXPECT_GT(Count(chosen), chosen_before);

  const int given_back = Count(kGameAgain);
  Click({150, 590}, {90, 589}, "VN spawn mouse: enter battle clicked", "sample: command doSpawn|");
  EXPECT_TRUE(WaitForNext(kGameAgain, given_back));
  EXPECT_TRUE(run_.program().WaitFor("sample: screen match", 2));
}

// The screen's prompt names Enter beside A: the key enters the battle as Space does.
TEST_F(DeployWindow, TheEnterKeyEntersTheBattle) {
  OpenDeployScreen();
  constexpr char kPressed[] = "VN spawn mouse: Enter pressed: enter battle";
  test::XdotoolInput({"keydown", "--window", window_, "Return"});
  EXPECT_TRUE(WaitForNext(kPressed, 0));
  test::XdotoolInput({"keyup", "--window", window_, "Return"});
  EXPECT_TRUE(run_.program().WaitFor("sample: command doSpawn|"));
  EXPECT_TRUE(run_.program().WaitFor("sample: screen match", 2));
}

// Our menu in place of the title's own, its setup done and its news read.
const std::string kWithOurMenu = fmt::format(
    "{}cvar.vn_launcher = true\nplayer_name = Ada\nplayer_name_chosen = 1\n"
    "vn_startup_cards = false\nlast_version = {}\n",
    kSettings, VnVersion());
// The main menu's help row, on the menu's stage of 1280 x 720.
constexpr StagePoint kHelpRow{133, 442};

// The soldier falls half a second after the game's pad goes still, as it does when our pause menu
// holds the pad back from the game.
class DeployUnderPause : public DeployWindow {
 protected:
  DeployUnderPause()
      : DeployWindow("report_pad\nreport_view\nhud 0\nweapon 0\nkilled_when_still 0.5\n",
                     kWithOurMenu) {}

  // Our main menu takes the title through its menus into the tutorial.
  void SetUp() override {
    window_ = run_.FindWindow();
    ASSERT_TRUE(run_.program().WaitFor("VN launcher: page main menu"));
    ASSERT_TRUE(ActUntil(
        [&] {
          const auto [x, y] = WindowPlace(WindowGeometry(), kHelpRow);
          test::XdotoolInput(
              {"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
          test::XdotoolInput({"click", "1"});
        },
        "VN launcher: page help"));
    ASSERT_TRUE(ActUntil(
        [&] {
          test::XdotoolInput({"key", "--window", window_, "Return"});
        },
        "sample: command startTutorial"));
    ASSERT_TRUE(run_.program().WaitFor("sample: screen match"));
  }

  // Our menu closes some frames after the match has begun, and a button that goes down before that
  // stays withheld from the game until it is let go. A stick is not withheld: once the title
  // reports the held W, the game has the pad. W stays held.
  void PushTheStickUntilTheGameHasThePad() {
    const size_t from = run_.program().output().size();
    test::XdotoolInput({"keydown", "--window", window_, "w"});
    const std::regex pushed("sample: pad [0-9A-F]+ triggers \\d+ \\d+ left -?\\d+ -?[1-9]");
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          const std::string output = run_.program().output();
          return std::regex_search(output.begin() + from, output.end(), pushed);
        },
        std::chrono::seconds(200)));
  }

  // Escape opens our pause and closes it again, so it is pressed again only where the game may have
  // dropped it and has drawn many frames since, never while an earlier press may be on its way.
  bool PressEscapeUntil(const std::function<bool(std::string_view)>& wanted) {
    const test::Program& program = run_.program();
    test::TogglePresses presses(
        {.output = [&] { return program.output(); },
         .ended = [&] { return program.ended(); },
         .frames = [&] { return Count("sample: view "); },
         .wait = [](const std::function<bool()>& holds) { return test::WaitUntil(holds); }},
        [&] {
          test::XdotoolInput({"keydown", "--window", window_, "Escape"});
          test::XdotoolInput({"keyup", "--window", window_, "Escape"});
        });
    return presses.Until(wanted,
                         [](std::string_view output) { return test::LastPage(output) != "pause"; });
  }

  // A click that comes before the page has drawn what it clicks does nothing: an act that has not
  // had its effect after a while is made again.
  bool ActUntil(const std::function<void()>& act, std::string_view effect) {
    const int before = Count(effect);
    for (int tries = 0; tries < 5; ++tries) {
      act();
      if (test::WaitUntil([&] { return Count(effect) > before; }, std::chrono::seconds(10))) {
        return true;
      }
    }
    return false;
  }
};

// Reports of a pad whose right trigger is pulled, as the left mouse button pulls it in the game.
int TriggerPulls(std::string_view output) {
  const std::regex pulled("sample: pad [0-9A-F]+ triggers \\d+ [1-9]");
  const std::string text(output);
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pulled),
                                        std::sregex_iterator()));
}

// The soldier falls while our pause menu is open, and the deploy screen comes up beneath it. A
// click on our menu where a kit card lies beneath reaches only the menu: the screen's pointer stays
// the game's while the menu is open, and the game's pad stays still. That the pointer takes clicks
// once it is free is the test above.
TEST_F(DeployUnderPause, ClickOnOurPauseMenuReachesNeitherTheDeployScreenNorTheGame) {
  constexpr char kPausePage[] = "VN launcher: page pause";
  constexpr char kClosed[] = "VN pause: closed by";
  // X (R) held keeps the soldier alive until our menu holds the pad back from the game.
  PushTheStickUntilTheGameHasThePad();
  const int x_reports = Count("sample: pad 00004000 ");
  test::XdotoolInput({"keydown", "--window", window_, "r"});
  ASSERT_TRUE(WaitForNext("sample: pad 00004000 ", x_reports));
  test::XdotoolInput({"keyup", "--window", window_, "w"});
  ASSERT_TRUE(
      PressEscapeUntil([](std::string_view output) { return test::LastPage(output) == "pause"; }));
  ASSERT_TRUE(run_.program().WaitFor("sample: screen deploy"));
  test::XdotoolInput({"keyup", "--window", window_, "r"});
  // The screen has sent its kit, which frees the pointer at the next pad read unless our menu is
  // open; the title has read the pad since.
  ASSERT_TRUE(run_.program().WaitFor("VN spawn mouse: the screen sent selectKit"));
  ASSERT_TRUE(run_.program().WaitFor("sample: pad read on screen deploy"));
  EXPECT_EQ(Count(kFree), 0);
  EXPECT_EQ(Count(kClosed), 0);

  // Our map lies over the screen's third kit card; a click on it changes the map's view.
  constexpr StagePoint kOnOurMap{500, 300};
  ASSERT_EQ(KitCardAt(kOnOurMap), 2);
  const auto [x, y] = WindowPlace(WindowGeometry(), kOnOurMap);
  ASSERT_TRUE(ActUntil(
      [&] {
        test::XdotoolInput(
            {"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
        test::XdotoolInput({"mousedown", "1"});
        test::XdotoolInput({"mouseup", "1"});
      },
      "VN pause: the map shows the whole battle"));
  test::GrabWindow(window_).SaveScreenshot("deploy_under_our_pause_menu");

  ASSERT_TRUE(PressEscapeUntil(
      [&](std::string_view output) { return output.find(kClosed) != output.npos; }));

  // The menu closed in a later frame than the one that took the click.
  const std::string output = run_.program().output();
  const size_t opened = output.find(kPausePage), closed = output.find(kClosed);
  EXPECT_EQ(output.rfind(kFree, closed), std::string::npos);
  EXPECT_EQ(Count("VN spawn mouse: kit card 2 clicked"), 0);
  EXPECT_EQ(TriggerPulls(std::string_view(output).substr(opened, closed - opened)), 0);
}

}  // namespace
}  // namespace varnok

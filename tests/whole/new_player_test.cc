// A new player's first and second start of the real program, through real keys and mouse.
#include <gmock/gmock.h>

#include <cmath>
#include <regex>

#include "qor/base/file.h"
#include "tests/support/hands/hands.h"
#include "tests/support/paths.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/wait.h"
#include "varnok/menu/setup/name_step.h"

namespace {

namespace fs = std::filesystem;

using test::Hands;
using test::PageLine;
using test::Picture;
using test::Program;
using testing::HasSubstr;
using testing::Not;

// The file browser's listing on the stage, and the colour of its chosen row.
constexpr float kBrowserLeft = 400;
constexpr float BrowserRow(int row) { return 274 + 30 * row + 15; }
constexpr uint32_t kSelectedRow = 0x5D8A32;
// Rows of the main menu and of the pause, and the brightness row of the settings.
constexpr float kMenuLeft = 133, kHelpRow = 442, kQuitRow = 597;
constexpr float kPauseSettingsRow = 418, kPauseLeaveRow = 588;
constexpr float kDisplayTab = 190, kBrightnessLeft = 470, kBrightnessRow = 445;
constexpr char kBrightnessChange[] = "VN settings: DISPLAY / Brightness -> +";
// Between two pictures of the game, for a pixel that shows the same.
constexpr int kLookTolerance = 24;
// The title reports its view once a frame. The waits in the match count frames, which a loaded
// machine makes slow but not fewer: each may take the usual limit, and these many are waited for.
constexpr char kViewReport[] = "sample: view ";
constexpr int kMostFramesInTheMatch = 300;

// Where the title last put its camera, from its reports.
std::optional<std::array<double, 3>> LastView(const Program& program) {
  const std::string output = program.output();
  const size_t at = output.rfind(kViewReport);
  if (at == output.npos) return std::nullopt;
  std::array<double, 3> view;
  if (std::sscanf(output.c_str() + at, "sample: view %lf %lf %lf", &view[0], &view[1], &view[2]) !=
      3) {
    return std::nullopt;
  }
  return view;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

class NewPlayer : public testing::Test {
 protected:
  NewPlayer() {
    // Nothing of the game lies beside the program; the package waits in the player's home.
    fs::remove_all(installation_ / "game");
    fs::create_directory_symlink(fs::path(test::BinaryDir()).parent_path() / "package",
                                 installation_ / "package");
  }

  Program& Start() {
    program_.emplace(installation_, std::vector<std::string>{"--log_level=debug"});
    player_.emplace(*program_, kViewReport);
    return *program_;
  }
  int Count(std::string_view text) const { return program_->Count(text); }
  // Until `condition` holds, for as long as the title's frames come.
  template <typename Condition>
  [[nodiscard]] bool WaitWithinFrames(Condition condition) const {
    return test::WaitWithinSteps(
        condition, [&] { return Count(kViewReport); }, kMostFramesInTheMatch);
  }
  bool WaitForPage(std::string_view page, int times = 1) const {
    return program_->WaitFor(PageLine(page), times);
  }

  // Whether the camera stays where it is over a number of the title's reports.
  [[nodiscard]] bool StandsStill() const {
    constexpr int kReports = 3;
    std::optional<std::array<double, 3>> earlier;
    int earlier_count = 0;
    return WaitWithinFrames([&] {
      const int count = Count(kViewReport);
      if (earlier && count < earlier_count + kReports) return false;
      const std::optional<std::array<double, 3>> now = LastView(*program_);
      const bool still = earlier && now && Distance(*now, *earlier) == 0;
      earlier = now;
      earlier_count = count;
      return still;
    });
  }

  void InstallsFromThePackage();
  void ChoosesANameAndGoesThroughTheSetup();
  void WalksAndLooksInTheTutorial();
  void ChangesASettingAndLeaves();

  // Within the limit that CMakeLists.txt gives the case.
  const test::CaseLimit case_limit_{std::chrono::seconds(1680)};
  const test::Installation installation_;
  std::optional<Program> program_;
  std::optional<Hands> player_;
};

void NewPlayer::InstallsFromThePackage() {
  ASSERT_TRUE(WaitForPage("files"));
  ASSERT_TRUE(player_->TapUntil({"Return"}, "VN setup: our file browser opened at"));
  // The browser takes clicks at once. It lists the folder above, and below the home the
  // program's folder and the package's; the package lies alone below that, where a console
  // keeps it.
  ASSERT_TRUE(player_->WaitForColour(kBrowserLeft, BrowserRow(1), kSelectedRow));
  player_->Click(kBrowserLeft, BrowserRow(2));
  for (int folder = 0; folder < 3; ++folder) player_->Click(kBrowserLeft, BrowserRow(1));
  ASSERT_TRUE(program_->WaitFor("VN setup: the game is in " + (installation_ / "game").native()));
  EXPECT_TRUE(qor::IsFile(installation_ / "game/default.xex"));
  // The title starts at Play; it reports its camera, which shows the walk.
  installation_.Write("game/sample.txt", "report_view\n");
}

void NewPlayer::ChoosesANameAndGoesThroughTheSetup() {
  ASSERT_TRUE(WaitForPage("account"));
  // A key that comes before the page takes text types nothing, so A is pressed until one types.
  // One that was only late types after all, but before the keys that follow it, which clear the
  // name and type it whole.
  ASSERT_TRUE(player_->TapUntil({"A"}, "VN launcher: the keyboard typed on the name page"));
  player_->Tap(std::vector<std::string>(varnok::menu::kNameMaxLength, "BackSpace"));
  player_->Type("Ada");
  ASSERT_TRUE(player_->TapUntil({"Return"}, PageLine("setup display")));
  for (const char* step :
       {"setup graphics", "setup controls", "setup prompts", "setup voice", "setup ready"}) {
    ASSERT_TRUE(player_->TapUntil({"e"}, PageLine(step))) << step;
  }
  EXPECT_THAT(program_->output(), HasSubstr("VN shaders: prepared for"));
  ASSERT_TRUE(player_->TapUntil({"Return"}, "VN launcher: setup finished"));
}

void NewPlayer::WalksAndLooksInTheTutorial() {
  ASSERT_TRUE(WaitForPage("main menu"));
  ASSERT_TRUE(player_->ClickUntil(kMenuLeft, kHelpRow, PageLine("help")));
  ASSERT_TRUE(player_->TapUntil({"Return"}, "sample: command startTutorial"));
  ASSERT_TRUE(program_->WaitFor("sample: screen match"));
  ASSERT_TRUE(program_->WaitFor(kViewReport));

  const std::array<double, 3> start = *LastView(*program_);
  player_->Hold("w");
  const bool walked = WaitWithinFrames([&] { return Distance(*LastView(*program_), start) > 2; });
  player_->Release("w");
  EXPECT_TRUE(walked);

  // Once the soldier stands, the picture keeps still but for the sea and the sky.
  ASSERT_TRUE(StandsStill());
  const Picture before = player_->Look();
  ASSERT_TRUE(StandsStill());
  const double still = test::ShareThatDiffers(player_->Look(), before, kLookTolerance);
  EXPECT_LT(still, 0.2);
  // A slow frame takes in only as much of the mouse's way as the window is wide, so it turns on
  // until the view has.
  double turned = 0;
  EXPECT_TRUE(WaitWithinFrames([&] {
    player_->TurnRight(100);
    turned = test::ShareThatDiffers(player_->Look(), before, kLookTolerance);
    return turned > 2 * still + 0.2;
  })) << "still "
      << still << ", turned " << turned;
  before.SaveScreenshot("new_player_before_look");
  player_->Look().SaveScreenshot("new_player_after_look");
}

void NewPlayer::ChangesASettingAndLeaves() {
  // The game pauses first, and then the menu shows its own pause.
  ASSERT_TRUE(test::ShowThePause(*player_, *program_));
  ASSERT_TRUE(player_->ClickUntil(kMenuLeft, kPauseSettingsRow, PageLine("settings")));
  // On the first tab, the row under the pointer is the chosen one.
  ASSERT_TRUE(player_->ActUntil(
      [&] {
        player_->Click(kMenuLeft, kDisplayTab);
        player_->Point(kBrightnessLeft, kBrightnessRow);
        player_->Tap({"Right"});
      },
      kBrightnessChange));
  ASSERT_TRUE(test::ShowThePause(*player_, *program_));
  ASSERT_TRUE(test::LeaveThroughThePause(*player_, *program_, kMenuLeft, kPauseLeaveRow));
  ASSERT_TRUE(WaitForPage("main menu", 2));
  ASSERT_TRUE(program_->WaitFor("sample: screen main"));
}

TEST_F(NewPlayer, SetsUpPlaysAndComesBackHomeWithAllKept) {
  Start();
  ASSERT_NO_FATAL_FAILURE(InstallsFromThePackage());
  ASSERT_NO_FATAL_FAILURE(ChoosesANameAndGoesThroughTheSetup());
  ASSERT_NO_FATAL_FAILURE(WalksAndLooksInTheTutorial());
  ASSERT_NO_FATAL_FAILURE(ChangesASettingAndLeaves());
  ASSERT_TRUE(test::AskToQuit(*player_, *program_, kMenuLeft, kQuitRow));
  // The question's second answer.
  ASSERT_TRUE(player_->TapUntil({"Right", "Return"}, "VN menu: quit chosen"));
  EXPECT_EQ(program_->Wait(), 0);
  const std::string first_start = program_->output();
  const int brightness = std::atoi(first_start.c_str() + first_start.rfind(kBrightnessChange) +
                                   strlen(kBrightnessChange));

  Start();
  EXPECT_TRUE(WaitForPage("home"));
  const std::string second_start = program_->output();
  EXPECT_THAT(second_start, Not(HasSubstr(PageLine("files"))));
  EXPECT_THAT(second_start, Not(HasSubstr("VN install:")));
  const std::string settings = installation_.Read("bin/user/varnok-settings.txt");
  EXPECT_THAT(settings, HasSubstr("player_name = Ada\n"));
  EXPECT_THAT(settings, HasSubstr(fmt::format("cvar.vn_brightness = {}\n", brightness)));
  EXPECT_THAT(settings, HasSubstr("launcher_setup = done\n"));
  EXPECT_EQ(program_->Close(), 0);
}

}  // namespace

// The game's tutorial, chosen on the help page of a second start, in the real program through real
// keys and mouse.
#include <gmock/gmock.h>

#include "tests/support/hands/hands.h"
#include "tests/support/program/program.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/wait.h"
#include "varnok/app/info/version.h"

namespace {

using test::PageLine;
using test::Program;

// The HELP row of the home page.
constexpr float kMenuLeft = 133, kHelpRow = 442;
constexpr char kFrameReport[] = "sample: view ";
// The match keeps its picture for this many frames before the case looks at the menu's pages.
constexpr int kFramesOfMatch = 30;

class Tutorial : public testing::Test {
 protected:
  // A start after the setup and after the news of this version, whose pipelines a first start has
  // prepared: the game waits for Play. `title_options` are lines of the sample title's options.
  void StartAgain(std::string_view title_options) {
    installation_.Replace(
        "bin/user/varnok-settings.txt",
        fmt::format("launcher_setup = done\nplayer_name = Ada\nplayer_name_chosen = 1\n"
                    "last_version = {}\n{}",
                    varnok::VnVersion(), test::kPlainPicture));
    Start("");
    ASSERT_TRUE(program_->WaitFor("VN shaders: prepared for v"));
    ASSERT_EQ(program_->Close(), 0);
    Start(title_options);
    ASSERT_TRUE(program_->WaitFor(PageLine("home")));
    EXPECT_THAT(program_->output(), testing::Not(testing::HasSubstr("VN shaders: not prepared")));
  }

  void Start(std::string_view title_options) {
    installation_.Replace("game/sample.txt", fmt::format("report_view\n{}", title_options));
    hands_.reset();
    program_.emplace(installation_, std::vector<std::string>{"--log_level=debug"});
    hands_.emplace(*program_, kFrameReport);
  }

  // HELP on the home page, then Enter on its first entry, the tutorial.
  void ChoosesTheTutorialOnHelp() {
    ASSERT_TRUE(hands_->ClickUntil(kMenuLeft, kHelpRow, PageLine("help")));
    ASSERT_TRUE(hands_->TapUntil({"Return"}, "sample: command startTutorial"));
  }

  // The match shows, and the menu stays closed over it.
  void PlaysTheTutorial(const std::string& screenshot) {
    ASSERT_TRUE(program_->WaitFor("sample: screen match"));
    ASSERT_TRUE(test::WaitForFrames(*program_, kFrameReport, kFramesOfMatch));
    EXPECT_EQ(program_->Count(PageLine("main menu")), 0);
    EXPECT_EQ(test::LastPage(*program_), "joining the tutorial");
    hands_->Look().SaveScreenshot(screenshot);
  }

  // No server is joined, so nothing carries a line of the chat, and the chat says so.
  void SaysThatTheChatSendsNothing() {
    ASSERT_TRUE(test::OpenTheChatLine(*hands_, *program_));
    hands_->Type("hi");
    hands_->Tap({"Return"});
    ASSERT_TRUE(program_->WaitFor("VN comms: no server to take a text"));
    ASSERT_TRUE(test::WaitForFrames(*program_, kFrameReport, 3));
    hands_->Look().SaveScreenshot("tutorial_chat");
  }

  // Within the limit that CMakeLists.txt gives the case.
  const test::CaseLimit case_limit_{std::chrono::seconds(280)};
  test::Installation installation_;
  std::optional<Program> program_;
  std::optional<test::Hands> hands_;
};

TEST_F(Tutorial, FromHelpShowsTheMatchWhoseChatSaysThatItSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartAgain(""));
  ASSERT_NO_FATAL_FAILURE(ChoosesTheTutorialOnHelp());
  ASSERT_NO_FATAL_FAILURE(PlaysTheTutorial("tutorial_match"));
  ASSERT_NO_FATAL_FAILURE(SaysThatTheChatSendsNothing());
  EXPECT_EQ(program_->Close(), 0);
}

// The game enters the match inside the call that starts the tutorial and comes back from it only
// once the level is read; the menu hears of the game's main menu, reached a moment before, only
// after that.
TEST_F(Tutorial, FromHelpShowsTheMatchAlsoWhenTheLevelTakesASecondToRead) {
  ASSERT_NO_FATAL_FAILURE(StartAgain("slow_load 1\n"));
  ASSERT_NO_FATAL_FAILURE(ChoosesTheTutorialOnHelp());
  ASSERT_NO_FATAL_FAILURE(PlaysTheTutorial("tutorial_slow_match"));
  EXPECT_EQ(program_->Close(), 0);
}

}  // namespace

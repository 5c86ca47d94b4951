// How the hands press Escape at a program whose presses come late or are dropped.
#include <gmock/gmock.h>

#include <map>
#include <optional>

#include "tests/support/hands/hands.h"
#include "tests/support/scoped_state.h"

namespace {

using test::LastPage;
using test::TogglePresses;
using test::ToggleWatch;

// Each of the stand-in's waits looks at this many of its steps.
constexpr int kStepsAWait = 30;
constexpr int kFramesAStep = 1;
constexpr std::optional<int> kDropped;
// A press that the menu takes at its next step.
constexpr int kAtOnce = 1;

// What the menu says when it takes a press, from what it has said so far.
using Take = std::function<std::string(const std::string& output)>;

// Escape opens the pause, or closes it where it shows.
std::string TakeEscape(const std::string& output) {
  return LastPage(output) == "pause" ? "VN pause: closed by B or Esc\n" : test::PageLine("pause");
}

constexpr std::string_view kChatOpens = "VN chat: the line takes what is typed\n";
constexpr std::string_view kTypedT = "typed: t\n";

// The chat's key opens the line, and once it is open it is a letter of the line.
std::string TakeChatKey(const std::string& output) {
  return std::string(output.find(kChatOpens) == output.npos ? kChatOpens : kTypedT);
}

// A stand-in for the program, whose menu takes each press some steps after it is made, or drops it,
// and says so as the menu does. Time goes by in steps, one for each look of a wait, and each step
// may report frames.
class LateMenu {
 public:
  LateMenu(std::string_view page, std::vector<std::optional<int>> delays, bool reports_frames,
           Take take = TakeEscape)
      : output_(test::PageLine(page)),
        delays_(std::move(delays)),
        reports_frames_(reports_frames),
        take_(std::move(take)) {}

  ToggleWatch Watch() {
    ToggleWatch watch{
        .output = [this] { return output_; },
        .ended = [] { return false; },
        .wait =
            [this](const std::function<bool()>& condition) {
              for (int step = 0; step < kStepsAWait; ++step) {
                if (condition()) return true;
                Step();
              }
              return condition();
            },
    };
    if (reports_frames_) watch.frames = [this] { return frames_; };
    return watch;
  }
  void Press() {
    const size_t press = presses_++;
    const std::optional<int> delay = press < delays_.size() ? delays_[press] : kAtOnce;
    if (delay) ++due_[step_ + *delay];
  }
  void Step() {
    ++step_;
    if (reports_frames_) frames_ += kFramesAStep;
    const auto due = due_.find(step_);
    if (due == due_.end()) return;
    for (int press = 0; press < due->second; ++press) output_ += take_(output_);
    due_.erase(due);
  }

  const std::string& output() const { return output_; }
  int presses() const { return presses_; }
  // Presses made that the menu has still to take.
  bool AnyOnItsWay() const { return !due_.empty(); }

 private:
  std::string output_;
  const std::vector<std::optional<int>> delays_;
  const bool reports_frames_;
  const Take take_;
  int step_ = 0;
  int frames_ = 0;
  int presses_ = 0;
  // How many presses the menu takes at each step to come.
  std::map<int, int> due_;
};

bool Paused(std::string_view output) { return LastPage(output) == "pause"; }
// Only where the menu is closed may the game drop an Escape, as the hands take it.
bool MayDrop(std::string_view output) { return LastPage(output) != "settings" && !Paused(output); }

TEST(TogglePresses, PressAgainOnlyAPressThatTheProgramCouldHaveDroppedAndHasNotTaken) {
  // In steps; a drop is seen after this many steps of frames.
  constexpr int kDropSeen = TogglePresses::kFramesForADrop / kFramesAStep;
  static_assert(kDropSeen > kStepsAWait);
  struct Case {
    const char* name;
    const char* page;
    std::vector<std::optional<int>> delays;
    bool reports_frames;
    int presses;
    bool paused;
  };
  const Case cases[] = {
      {"on time, in the match", "joining the tutorial", {kAtOnce}, true, 1, true},
      {"late past a wait, in the match", "joining the tutorial", {kStepsAWait + 5}, true, 1, true},
      {"late past many waits, on an open menu", "settings", {8 * kStepsAWait}, true, 1, true},
      {"dropped in the match", "joining the tutorial", {kDropped, 5}, true, 2, true},
      // Taken after it was counted as dropped: the press made since shows the pause, and the late
      // one closes it again, so the hands show it once more.
      {"later than a drop", "joining the tutorial", {kDropSeen + 10, 5}, true, 3, true},
      // With no frames to count, nothing tells a drop from a stall, so the hands give up.
      {"dropped where no frames are reported", "joining the tutorial", {kDropped}, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LateMenu menu(c.page, c.delays, c.reports_frames);
    TogglePresses presses(menu.Watch(), [&] { menu.Press(); });
    EXPECT_EQ(presses.Until(Paused, MayDrop), c.paused);
    EXPECT_EQ(menu.presses(), c.presses);
    EXPECT_EQ(presses.sent(), c.presses);
    // Nothing is left on its way to act on the page that the next step meets.
    if (c.paused) {
      EXPECT_FALSE(menu.AnyOnItsWay());
    }
    EXPECT_EQ(Paused(menu.output()), c.paused) << menu.output();
  }
}

TEST(TogglePresses, OpenTheChatLineWithOnePressThatIsTakenHoweverLateItComes) {
  const auto opens = [](std::string_view output) { return test::Occurrences(output, kChatOpens); };
  const auto open = [&](std::string_view output) { return opens(output) > 0; };
  const struct {
    const char* name;
    std::vector<std::optional<int>> delays;
    bool reports_frames;
    int presses;
  } cases[] = {
      {"on time", {kAtOnce}, true, 1},
      // The line's own report answers the press, with no frames to count.
      {"on time, where no frames are reported", {kAtOnce}, false, 1},
      {"late past a wait", {kStepsAWait + 5}, true, 1},
      {"late past a wait, where no frames are reported", {kStepsAWait + 5}, false, 1},
      {"dropped while the menu was open", {kDropped, 5}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LateMenu menu("joining the tutorial", c.delays, c.reports_frames, TakeChatKey);
    TogglePresses presses(
        menu.Watch(), [&] { menu.Press(); }, opens);
    EXPECT_TRUE(presses.Until(open, [](std::string_view) { return true; }));
    EXPECT_EQ(menu.presses(), c.presses);
    EXPECT_FALSE(menu.AnyOnItsWay());
    EXPECT_EQ(test::Occurrences(menu.output(), kTypedT), 0) << menu.output();
  }
}

TEST(FailurePicture, IsNamedAfterTheCaseAndKeptWhereTheTestRunKeepsItsFiles) {
  const std::string case_name = testing::UnitTest::GetInstance()->current_test_info()->name();
  {
    // Without a folder of its own the picture lies in the case's working folder, in the build.
    const test::ScopedEnv unset("VN_SCREENSHOTS", std::nullopt);
    const std::filesystem::path path = test::FailurePicturePath("VN launcher: page pause");
    EXPECT_EQ(path.parent_path(), std::filesystem::current_path());
    EXPECT_EQ(path.filename(), "FailurePicture_" + case_name + "_VN_launcher__page_pause.png");
  }
  const test::ScopedEnv folder("VN_SCREENSHOTS", "/shots/run 1");
  // Whatever the effect's text holds, the name stays one file in that folder.
  for (const std::string_view effect : std::initializer_list<std::string_view>{
           "../../x/y", "a\nb\\c:*?\"<>|", "\xc3\xa9t\xc3\xa9", "", std::string_view("\0/..", 4)}) {
    SCOPED_TRACE(effect);
    const std::filesystem::path path = test::FailurePicturePath(effect);
    EXPECT_EQ(path.parent_path(), "/shots/run 1");
    EXPECT_THAT(path.filename().native(), testing::MatchesRegex("[A-Za-z0-9_]+\\.png"));
  }
  EXPECT_LE(test::FailurePicturePath(std::string(1000, 'a')).filename().native().size(),
            case_name.size() + 100);
}

TEST(TogglePresses, CountTheLinesOfEveryEscapeThatTheMenuTakes) {
  EXPECT_EQ(test::EscapesTaken("VN launcher: page pause\n"
                               "VN pause: closed by B or Esc\n"
                               "VN pause: closed by RESUME\n"
                               "VN launcher: page main menu\n"
                               "VN menu: quit asked by B or Esc\n"),
            4);
}

TEST(QuitQuestion, IsUpFromTheRowOrEscapeUntilItsAnswer) {
  const struct {
    const char* output;
    bool up;
  } cases[] = {
      {"VN launcher: page main menu\n", false},
      {"VN menu: QUIT\n", true},
      {"VN menu: quit asked by B or Esc\n", true},
      {"VN menu: QUIT\nVN menu: quit cancelled\n", false},
      {"VN menu: quit asked by B or Esc\nVN menu: quit cancelled\nVN menu: QUIT\n", true},
      {"VN menu: QUIT\nVN menu: quit chosen\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(test::QuitQuestionUp(c.output), c.up) << c.output;
}

}  // namespace

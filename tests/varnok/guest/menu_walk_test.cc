/*
 * Takes a menu walk through its stages on hand-made time, with no game behind it. Cases report the
 * game's calls through Say and take turns through After, then judge the stage, the buttons and the
 * one-time flags of the turn. Both share now_, which only After moves, so a Say carries the time
 * of the turn before it.
 */
#include "varnok/guest/menu_walk.h"

#include <gmock/gmock.h>

namespace varnok {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr std::string_view kReenter[] = {"out", "in"};
constexpr uint16_t kStart = 0x0010, kA = 0x1000, kB = 0x2000;
constexpr uint16_t kActionButtons[] = {kB};
constexpr std::span<const uint16_t> kActions[] = {kActionButtons};

class MenuWalkTest : public testing::Test {
 protected:
  DriverTurn After(qor::Clock::duration time) { return walk_.TakeTurn(false, now_ += time); }
  void Say(std::string_view call) { walk_.NoteCall(call, now_); }

  qor::Clock::time_point now_{1h};
  MenuWalk walk_{{.signing_in = "sign",
                  .leaving_level = "leave",
                  .connection_lost = "lost",
                  .reenter_main_menu = kReenter,
                  .join_command = "join",
                  .pause_actions = kActions}};
};

TEST_F(MenuWalkTest, ADeafGameIsAskedFourMoreTimesAndGivenUpAfterThirtySeconds) {
  walk_.Join("Harbour", now_);
  std::vector<int> asked_at;
  for (int second = 0; second < 30; ++second) {
    // The first step is 0 s, so turn n falls n seconds after Join, and the turn below the loop
    // falls on the 30th second.
    const DriverTurn turn = After(second == 0 ? 0s : 1s);
    EXPECT_EQ(turn.stage, kStageWalking);
    if (turn.calls == std::vector<std::string>{"out", "in"}) asked_at.push_back(second);
  }
  EXPECT_THAT(asked_at, ElementsAre(0, 5, 10, 15, 20));
  EXPECT_EQ(After(1s).stage, kStageFailed);
  Say("couch");
  EXPECT_TRUE(After(0s).shows_game_menu);
  EXPECT_EQ(walk_.stage(), kStageMainMenu);
}

TEST_F(MenuWalkTest, JoiningAndLeavingHaveLimitsButSigningInHasNone) {
  Say("sign");
  EXPECT_EQ(After(1h).stage, kStageSignIn);
  walk_.StartTutorial(now_);
  EXPECT_EQ(After(59s).stage, kStageJoining);
  EXPECT_EQ(After(1s).stage, kStageFailed);

  Say("onStartLoading");
  walk_.Leave();
  Say("lost");
  EXPECT_FALSE(After(9s).shows_lost_notice) << "the player chose to go";
  EXPECT_EQ(walk_.stage(), kStageLeaving);
  EXPECT_TRUE(After(1s).shows_game_menu);
}

TEST_F(MenuWalkTest, TheGamesMenuIsShownAlsoWhenTheTutorialStartsBeforeTheGameTakesItsTurn) {
  Say("couch");
  walk_.StartTutorial(now_);
  const DriverTurn turn = After(0s);
  EXPECT_TRUE(turn.shows_game_menu);
  EXPECT_EQ(turn.stage, kStageJoining);
  EXPECT_FALSE(After(0s).shows_game_menu);
}

TEST_F(MenuWalkTest, ALevelIsLoadedOnceItIsReadyAndHasSettled) {
  Say("onStartLoading");
  EXPECT_FALSE(After(10s).level_loaded);
  EXPECT_TRUE(walk_.IsLoading());
  Say("loadTimeUpdate");
  Say("gameIsReady");
  EXPECT_FALSE(walk_.IsLoading());
  // Exactly 1 s after gameIsReady is still too soon; one more millisecond is enough.
  EXPECT_FALSE(After(1s).level_loaded);
  EXPECT_TRUE(After(1ms).level_loaded);

  walk_.NoteLevelChange(now_);
  for (int i = 0; i < 8; ++i) {
    // Eight steps of 500 ms make 4 s. The last report is then only 1 ms old at the final turn,
    // which shows that reports cannot put the level off for longer.
    EXPECT_FALSE(After(500ms).level_loaded);
    Say("loadTimeUpdate");
  }
  EXPECT_TRUE(After(1ms).level_loaded) << "progress reports put it off for 4 s at most";
}

TEST_F(MenuWalkTest, PressesAreHeldAndPartedEvenForAGameThatReadsSeldom) {
  walk_.Press(std::array{kA, kA, kA});
  std::vector<uint16_t> seen;
  // The reads fall at 0, 199, 200, 399, 400 and 5400 ms: A is held for 200 ms, then the pad rests
  // for 200 ms. The late read gets the release and not the third A, and the pause action, Start
  // and then kB, takes that A's place.
  for (const auto step : {0ms, 199ms, 1ms, 199ms, 1ms, 5000ms}) seen.push_back(After(step).buttons);
  walk_.RunPauseAction(0);
  for (int i = 0; i < 5; ++i) seen.push_back(After(5s).buttons);
  EXPECT_THAT(seen, ElementsAre(kA, kA, 0, 0, kA, 0, kStart, 0, kB, 0, 0));
}

TEST_F(MenuWalkTest, AClickPassesTheFirstTwoScreensOnly) {
  // The second turn lets go of the press, so that the next click starts from a pad at rest.
  const auto click = [&] {
    walk_.PressForPlayer();
    const uint16_t buttons = After(1s).buttons;
    After(1s);
    return buttons;
  };
  EXPECT_EQ(click(), kStart);
  Say("sign");
  EXPECT_THAT((std::array{click(), click(), click(), click()}), ElementsAre(kA, kA, kA, 0));
  Say("couch");
  EXPECT_EQ(click(), 0);
}

}  // namespace
}  // namespace varnok

/*
 * Checks the map rotation and the tick statistics with times counted from a fixed start, so that
 * no test waits on a real clock. A rotation is started, told that a round has ended and how long
 * to hold, asked to judge the map changes that the game wants, and advanced once the hold is over.
 */
#include "varnok/online/server/rotation.h"

#include <gmock/gmock.h>

#include "tests/support/log_capture.h"
#include "varnok/online/server/tick_stats.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using enum Rotation::Verdict;

const Rotation::Time kStart = Rotation::Time() + 1h;

TEST(Rotation, TakesShortNamesAndPaths) {
  // Blanks around a name and empty entries are dropped. Short names match by case: "wake" becomes
  // "Wake Island", while "Wake" is kept as it was written.
  Rotation rotation(" wake ,, \t,Wake,Levels/Custom, coral");
  EXPECT_THAT(rotation.RotationTitles(),
              testing::ElementsAre("Wake Island", "Wake", "Levels/Custom", "Coral Sea"));
  EXPECT_EQ(rotation.CurrentMapTitle(), "");
  EXPECT_EQ(rotation.Start(), "Levels/Wake_island_s");
  EXPECT_FALSE(rotation.Start());

  Rotation none("");
  none.EndRound(0, kStart);
  EXPECT_EQ(none.Judge("any", 0x8232F1BC, kStart), kPass);
}

TEST(Rotation, HoldsTheGamesRestartAndThenChangesOnce) {
  Rotation rotation("wake,iwo,wake,coral");
  rotation.Start();
  rotation.EndRound(45, kStart);
  // A second end of the same round does not move the change: it stays due at 45 s, not at 55 s.
  rotation.EndRound(45, kStart + 10s);
  EXPECT_EQ(rotation.Judge("any", 0, kStart + 44s), kIgnore);
  const Rotation::Time due = kStart + 45s;
  EXPECT_EQ(rotation.Judge("any", 0, due), kReplace);
  EXPECT_EQ(rotation.Advance(due), "Levels/Iwo_Jima_s");
  EXPECT_FALSE(rotation.Advance(due));

  // For 30 s after a change, a repeat of the new map is ignored, whatever its letter case, but
  // another map passes. The end is exclusive: at 30 s exactly the window is over.
  EXPECT_EQ(rotation.Judge("levels/WAKE_island_s", 0, due + 29s), kIgnore);
  EXPECT_EQ(rotation.Judge("", 0x8232F1BC, due + 29s), kIgnore);
  EXPECT_EQ(rotation.Judge("other", 0, due + 29s), kPass);
  EXPECT_EQ(rotation.Judge("", 0x8232F1BC, due + 30s), kPass);

  // A negative delay makes the change due at once. The second "wake" is an entry of its own, so
  // "coral" follows it and not "iwo".
  rotation.EndRound(-5, due);
  EXPECT_TRUE(rotation.IsChangeDue(due) && rotation.Advance(due));
  EXPECT_EQ(rotation.CurrentMapTitle() + ", " + rotation.NextMapTitle(), "Wake Island, Coral Sea");
}

TEST(TickStats, ReportsEachWindowByItself) {
  const test::LogCapture log;
  TickStats stats;
  // The tick at 30 s closes the first window and belongs to it: (1 + 4 + 1) / 3 = 2.00 ms. The
  // second window holds only the ticks at 45 s and 60 s, so the 4 ms do not carry over.
  for (const auto at : {0s, 20s, 30s, 45s, 60s})
    stats.NoteServerTick(at == 20s ? 4ms : 1ms, kStart + at);
  EXPECT_THAT(
      log.lines(),
      testing::ElementsAre(
          testing::EndsWith(
              "longest gap 20000.0 ms; the tick's own work 2.00 ms average, 4.0 ms longest"),
          testing::EndsWith(
              "longest gap 15000.0 ms; the tick's own work 1.00 ms average, 1.0 ms longest")));
}

}  // namespace
}  // namespace varnok

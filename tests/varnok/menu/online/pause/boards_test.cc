/*
 * Checks the online boards at two levels. The row parsers are run directly on JSON text, while the
 * page tests run a menu against a local test registry that gives scripted answers and keeps the
 * requests it received. A page's fetch finishes off the frame, so a test first waits for the
 * request or answer, then runs frames, and then looks at the menu, the requests or the picture.
 * The repeat periods follow the time that the test itself lets pass.
 */
#include "varnok/menu/online/boards.h"

#include <fmt/format.h>

#include "tests/support/online/registry.h"
#include "tests/support/wait.h"
#include "tests/varnok/menu/online/pause/pause_test.h"

namespace varnok::menu {
namespace {

using testing::ElementsAre;

TEST(Boards, RowsKeepStrangeNamesWholeAndStopAtTheCap) {
  // As Python's json.dumps writes them.
  const std::string answer =
      R"({"total": 3, "rows": [{"name": "a}b{\"c", "score": 7, "seconds": 3725, "captures": 2},)"
      R"( {"name": "", "score": 1}, {"name": "Jos\u00e9 \ud83d\ude00", "score": -4.75}]})";
  // The first name holds a closing brace and an escaped quote, so a parser that searched for the
  // next brace or quote would end the row inside the name.
  const std::vector<LbRow> rows = ParseLbRows(answer, 50);
  // The answer claims a total of 3 but holds two rows: the rows present count, not the claimed
  // total.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "a}b{\"c");
  EXPECT_EQ(rows[0].seconds, 3725);
  EXPECT_EQ(rows[1].name, "José 😀");
  // A fractional score loses its fraction toward zero: -4.75 gives -4, where rounding to the
  // nearest or down would give -5.
  EXPECT_EQ(rows[1].score, -4);
  EXPECT_TRUE(ParseLbRows(R"({"total": 3})", 50).empty());

  std::string many = R"({"rows": [)";
  // The doubled braces are fmt's escapes for single ones. Each turn adds a comma, so the array
  // ends in a trailing comma, which the parser has to bear.
  for (int i = 0; i < 60; ++i) many += fmt::format(R"({{"name": "p{}", "gid": "g{}"}}, )", i, i);
  many += "]}";
  const std::vector<FriendRow> friends = ParseFriendRows(many, 50);
  // Of the rows p0 to p59 the first 50 are kept, so the last one has index 49.
  ASSERT_EQ(friends.size(), 50u);
  EXPECT_EQ(friends.back().gid, "g49");
}

class BoardsTest : public PauseTest {
 protected:
  // The member below is built before this body runs, so its address is ready here, and the flag is
  // set before a test creates its menu.
  BoardsTest() { qor::cvar::SetFlagByName("vn_backend_registry", registry.address()); }

  test::Registry registry;
};

TEST_F(BoardsTest, TheLeaderboardFetchesAtOnceThenOnlyAfterItsPeriod) {
  registry.Answer("leaderboard",
                  R"({"total": 1, "rows": [{"name": "Ada", "score": 5, "seconds": 60}]})");
  Start(Page::kLeaderboards, "player_name = Ada\n");
  ASSERT_TRUE(test::WaitUntil([&] { return menu->State<Boards>().leaderboard.Copy().answered; }));
  ui.RunFrames(3);
  // With the next wait this makes 16 s: at 10 s the period of 15 s has not passed and the count
  // stays at 1, and after 6 s more the second request is due.
  Wait(10);
  EXPECT_EQ(registry.Requests("leaderboard").size(), 1u);
  Wait(6);
  ASSERT_TRUE(test::WaitUntil([&] { return registry.Requests("leaderboard").size() == 2; }));
  EXPECT_THAT(registry.Requests("leaderboard"), testing::Each(R"({"op": "leaderboard"})"));
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

TEST_F(BoardsTest, FriendsLeaveThePlayerOutAndJoinOnlyListedServers) {
  // Ada is the player herself, so Bo and Cy are left as rows 0 and 1.
  registry.Answer("players", R"({"rows": [{"name": "Ada", "gid": ""}, {"name": "Bo", "gid": "g1", )"
                             R"("server": "Far", "map": "Iwo"}, {"name": "Cy", "gid": ""}]})");
  Start(Page::kFriends, "player_name = Ada\n");
  ASSERT_TRUE(test::WaitUntil([&] { return menu->State<Boards>().friends.Copy().answered; }));
  ui.RunFrames();
  int& selected = menu->State<Boards>().friend_row;
  Tap(kPadUp);
  EXPECT_EQ(selected, 1) << "up from the first wraps to the last of two";
  Tap(kPadDown);
  EXPECT_EQ(selected, 0);
  // Bo's server is not in the list that the menu holds, so nothing happens.
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kFriends);
  EXPECT_FALSE(log.Has("VN friends: joining"));

  registry.Answer("players", R"({"rows": [{"name": "Ada"}]})");
  // The friends are asked for again within these 6 s, a shorter period than the leaderboard's.
  Wait(6);
  ASSERT_TRUE(test::WaitUntil([&] { return registry.Requests("players").size() == 2; }));
  // A received request does not mean that its answer has been stored, hence the second wait. The
  // one row is Ada's own: the stored rows keep the player, and she is left out later, when the
  // page uses them.
  ASSERT_TRUE(
      test::WaitUntil([&] { return menu->State<Boards>().friends.Copy().rows.size() == 1; }));
}

TEST_F(BoardsTest, TheScoreboardAsksForTheJoinedServerAndGoesBackToThePause) {
  registry.Answer("scoreboard", R"({"rows": [{"name": "Bo", "score": 9}]})");
  StartPause();
  // The quote in the id must reach the registry escaped, or the request would not be valid JSON.
  menu->join.joined_gid = "g\"7";
  ChooseRow(kPauseScoreboard);
  ui.RunFrames();
  ASSERT_TRUE(test::WaitUntil([&] { return !registry.Requests("scoreboard").empty(); }));
  EXPECT_THAT(registry.Requests("scoreboard"),
              ElementsAre(R"({"op": "scoreboard", "gid": "g\"7"})"));
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kPause);
  EXPECT_EQ(menu->pause.row, kPauseScoreboard);
}

// A name of every byte that the registry allows keeps to its column, cut with an ellipsis, and
// leaves the next column to be read; one of 40 letters does too.
TEST_F(BoardsTest, LongNamesKeepToTheirColumns) {
  const std::string longest(255, 'W'), forty(40, 'M');
  // One answer serves the three boards, though their rows have different fields. The first row
  // fills the neighbouring columns as well, so an overlong name would have something to run into.
  const std::string rows = fmt::format(
      R"({{"rows": [{{"name": "{}", "score": 123456, "gid": "", "server": "Far and away"}},)"
      R"( {{"name": "{}", "score": 7}}]}})",
      longest, forty);
  registry.Answer("leaderboard", rows);
  registry.Answer("players", rows);
  registry.Answer("scoreboard", rows);
  struct Case {
    Page page;
    std::string_view op;
    // Just before the column after the names, in the first row and in the second, in stage units.
    float gap_x, first_y, second_y;
  };
  const Case kCases[] = {{Page::kLeaderboards, "leaderboard", 810, 219, 263},
                         {Page::kFriends, "players", 1102, 200, 254},
                         {Page::kScoreboard, "scoreboard", 1135, 195, 239}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.op);
    // Creating a menu for each case starts its boards unanswered. Otherwise the wait below, which
    // accepts an answer on any of the three boards, could be met by the board of the case before.
    Create("player_name = Ada\n");
    // The scoreboard asks for the server that was joined, so it needs an id here.
    menu->join.joined_gid = "g1";
    Show(c.page);
    ASSERT_TRUE(test::WaitUntil([&] {
      Boards& boards = menu->State<Boards>();
      return boards.leaderboard.Copy().answered || boards.friends.Copy().answered ||
             boards.scoreboard.Copy().answered;
    }));
    ui.RunFrames();
    const test::Picture picture = ui.Screenshot(fmt::format("{}-long-names", c.op));
    // The points are given in stage units and have to be turned into pixels of the current window
    // before the picture is read.
    const ImVec2 first = Stage(ImGui::GetIO().DisplaySize).At(c.gap_x, c.first_y);
    const ImVec2 second = Stage(ImGui::GetIO().DisplaySize).At(c.gap_x, c.second_y);
    EXPECT_TRUE(test::PlainAround(picture, first.x, first.y, 5)) << "the longest name";
    EXPECT_TRUE(test::PlainAround(picture, second.x, second.y, 5)) << "40 letters";
  }
}

TEST_F(BoardsTest, APageRunsOneFetchAtATimeHoweverLongItTakes) {
  // The registry receives the request but gives no answer, so the fetch stays under way.
  registry.SetFault(test::Registry::Fault::kSilent);
  Start(Page::kLeaderboards);
  ASSERT_TRUE(test::WaitUntil([&] { return registry.Requests("leaderboard").size() == 1; }));
  // Past the period of 15 s, on the test's clock, well within the worker's 10 s of waiting.
  Wait(20);
  EXPECT_EQ(registry.Requests("leaderboard").size(), 1u);
  // The running fetch is what holds the next one back, although its period has passed.
  EXPECT_TRUE(menu->State<Boards>().leaderboard.busy());
  const BoardCopy<LbRow> copy = menu->State<Boards>().leaderboard.Copy();
  EXPECT_FALSE(copy.answered) << "the status still asks";
}

TEST_F(BoardsTest, AnUnreachableRegistryEmptiesTheRows) {
  registry.SetFault(test::Registry::Fault::kReset);
  Start(Page::kLeaderboards);
  // A failed fetch also counts as answered, so waiting for that ends here too; whether it
  // succeeded is told by ok.
  ASSERT_TRUE(test::WaitUntil([&] { return menu->State<Boards>().leaderboard.Copy().answered; }));
  const BoardCopy<LbRow> copy = menu->State<Boards>().leaderboard.Copy();
  EXPECT_FALSE(copy.ok);
  EXPECT_TRUE(copy.rows.empty());
}

}  // namespace
}  // namespace varnok::menu

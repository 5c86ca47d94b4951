/*
 * Covers the player's totals from settings text to the stats page and the backend. The plain tests
 * parse "stat." keys into score lines, derive the rank and build the JSON requests; PostRun then
 * drives the retries on a simulated clock. The page tests compare bright pixels in fixed boxes of
 * 1280x720 screenshots, which tells whether two texts read the same without reading them. The last
 * test sends both kinds of request to a test registry and waits for them to arrive.
 */
#include <fmt/format.h>

#include "tests/support/online/registry.h"
#include "tests/support/wait.h"
#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/service_record.h"
#include "varnok/menu/online/stats_post.h"

namespace varnok::menu {
namespace {

using std::chrono::seconds;

// Each line must hold " = ", as the result of find is used unchecked. Only the first one splits,
// so a value may contain another.
Settings SettingsOf(std::string_view text) {
  Settings settings{""};
  for (std::string_view line : qor::SplitLines(text)) {
    const size_t equals = line.find(" = ");
    settings.Set(line.substr(0, equals), line.substr(equals + 3));
  }
  return settings;
}

TEST(ServiceRecord, KeysThatDoNotParseAreLeftOutAndTheRestSortByPoints) {
  // Three of the six stat keys survive: a negative count, a count that is no number and points
  // that are not finite each drop their line. "5" without a comma is a count of 5 with no points,
  // which places ALONE between 300 and -20.
  const Settings settings = SettingsOf(
      "stat.CQ_StringForFlagCapture = 4,300\n"
      "stat.Kill_Streak = 2,-20\n"
      "stat.Bad = -1,50\n"
      "stat.Worse = x,50\n"
      "stat.Alone = 5\n"
      "stat.Odd = 1,nan\n"
      "match_seconds = 7260\n");
  const std::vector<ScoreLine> lines = ScoreLines(settings);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(EventTitle(lines[0].event), "FLAG CAPTURE");
  EXPECT_EQ(EventTitle(lines[1].event), "ALONE");
  EXPECT_EQ(lines[1].count, 5);
  EXPECT_EQ(EventTitle(lines[2].event), "KILL STREAK");
  EXPECT_EQ(lines[2].points, -20);
  // The title loses everything up to "StringFor", and its words are split at the capitals;
  // underscores in other keys become spaces.
  EXPECT_EQ(EventTitle("CQ_StringForEnemyKilledByDriver"), "ENEMY KILLED BY DRIVER");
  EXPECT_EQ(SecondsPlayed(settings), 7260);
  // A negative or infinite time counts as no time played.
  EXPECT_EQ(SecondsPlayed(SettingsOf("match_seconds = -5\n")), 0);
  EXPECT_EQ(SecondsPlayed(SettingsOf("match_seconds = inf\n")), 0);
}

TEST(ServiceRecord, TheRankFollowsTheTimeUnlessItIsFixed) {
  const Settings empty{""};
  // The second rank starts at exactly 600 seconds, and 23 is the highest one. Negative and NaN
  // times fall back to rank 1.
  EXPECT_EQ(Rank(empty, 599.9), 1);
  EXPECT_EQ(Rank(empty, 600), 2);
  EXPECT_EQ(Rank(empty, 222000), 23);
  EXPECT_EQ(Rank(empty, -10), 1);
  EXPECT_EQ(Rank(empty, std::nan("")), 1);
  EXPECT_EQ(Rank(SettingsOf("rank = 7\n"), 0), 7);
  // A fixed rank has to be plain digits from 1 to 23. Anything else is ignored and the time
  // decides, so 600 seconds give rank 2 for each of these.
  for (std::string_view ignored : {"0", "24", "+7", " 7", "7x"}) {
    Settings settings{""};
    settings.Set("rank", ignored);
    EXPECT_EQ(Rank(settings, 600), 2) << ignored;
  }
  // Without a time argument the rank takes match_seconds from the settings.
  EXPECT_EQ(Rank(SettingsOf("match_seconds = 3000\n")), 4);
}

TEST(StatsPost, TheRequestSumsTheTotalsAndFiltersTheName) {
  const Settings settings = SettingsOf(
      "stat.A = 3,120\n"
      "stat.B = 2\n"
      "stat.C = 1,inf\n"
      "stat.CQ_StringForFlagCapture = 4,400\n"
      "player_name = Sgt. O'Neil!\n"
      "match_seconds = 90.4\n");
  // The score is 120 + 0 + 400 = 520: B has a count but no points, and C is dropped for its
  // infinite points. The captures are the count of the flag capture key, 90.4 seconds become 90,
  // and the name keeps its letters and its space but loses the punctuation.
  const std::optional<StatsPost> post = BuildStatsPost(settings, "a test");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->request.str(),
            R"({"op": "stats_put", "name": "Sgt ONeil", "score": 520, "seconds": 90, )"
            R"("captures": 4})");
  // A name with nothing left after the filter yields no post at all, so callers have to check the
  // optional.
  EXPECT_FALSE(BuildStatsPost(SettingsOf("player_name = !?\n"), "a test"));

  Settings progression = settings;
  progression.Set("test_progression", "1");
  progression.Set("rank", "5");
  EXPECT_THAT(BuildStatsPost(progression, "a test")->request.str(),
              testing::EndsWith(R"("captures": 4, "rank": 5, "achievements": []})"));

  // The quote in the gid must come out escaped or the line would not be valid JSON; 41.6 is
  // rounded to 42.
  const std::optional<JsonLine> score =
      MatchScoreRequest(SettingsOf("player_name = Ada\n"), "g\"1", 41.6);
  ASSERT_TRUE(score);
  EXPECT_EQ(score->str(), R"({"op": "match_score", "gid": "g\"1", "name": "Ada", "score": 42})");
}

// Runs a post against a script of answers, on a clock that only the waits move.
struct PostRun {
  // The simulated second at which each try was made.
  std::vector<int> tries_at;
  // One entry per try, where nullopt stands for a backend that does not answer. Tries past the end
  // of the list get no answer either.
  std::vector<std::optional<std::string>> answers;

  void Run(const StatsPost& post) {
    int now = 0;
    size_t next = 0;
    // The first callback replaces sleeping, so a run with 50 seconds of waits finishes at once.
    // The second replaces the network and returns whether an answer came.
    RunStatsPost(
        post, [&](seconds time) { now += static_cast<int>(time.count()); },
        [&](const JsonLine&, std::string& answer) {
          tries_at.push_back(now);
          const auto scripted = next < answers.size() ? answers[next++] : std::nullopt;
          if (scripted) answer = *scripted;
          return scripted.has_value();
        });
  }
};

TEST_F(PauseTest, TriesFallAtTheirTimesARefusalEndsThemAndANewerPostStopsOlderOnes) {
  Create("player_name = Ada\n");
  const std::optional<StatsPost> post = BuildStatsPost(menu->settings, "a test");
  PostRun silent;
  silent.Run(*post);
  // The waits between the tries are 5, 15 and 30 seconds. Each silent try logs its own line, hence
  // the count of 4 below.
  EXPECT_THAT(silent.tries_at, testing::ElementsAre(0, 5, 20, 50));
  EXPECT_EQ(log.Count("VN leaderboard: no answer from the backend posting stats for Ada (a test)"),
            4);

  // The first try goes unanswered and the second gets a reply, which ends the run at 5 seconds.
  // This reply lacks the space after the colon that the accepted one below has, and that is enough
  // for it to count as a refusal.
  PostRun refused{.answers = {std::nullopt, R"({"ok":true})"}};
  refused.Run(*post);
  EXPECT_THAT(refused.tries_at, testing::ElementsAre(0, 5));
  EXPECT_TRUE(
      log.Has("VN leaderboard: stats for Ada refused by the backend (a test): {\"ok\":true}"));

  PostRun posted{.answers = {R"({"ok": true})"}};
  posted.Run(*post);
  EXPECT_TRUE(log.Has("VN leaderboard: stats posted for Ada (a test: score 0, 0 s played)"));

  // A post of newer totals ends the tries that are left.
  ASSERT_TRUE(BuildStatsPost(menu->settings, "newer"));
  // Building the newer post is enough to retire the older one; it need not be run. Not even the
  // try at second 0 is made, so the runs of this post that expect tries have to come before this
  // point.
  PostRun superseded;
  superseded.Run(*post);
  EXPECT_TRUE(superseded.tries_at.empty());

  // With the test profile, a backend that is not on this PC gets nothing.
  Settings progression = menu->settings;
  progression.Set("test_progression", "1");
  qor::cvar::SetFlagByName("vn_backend_registry", "");
  PostRun elsewhere;
  // The post is built afresh here, so the empty list comes from the test profile and not from
  // being superseded.
  elsewhere.Run(*BuildStatsPost(progression, "a test"));
  EXPECT_TRUE(elsewhere.tries_at.empty());
}

// A box of the 1280x720 stage, in which the page's cream and gold texts are the only bright
// pixels over its dark column and panel.
struct TextBox {
  uint32_t left, top, right, bottom;
};
constexpr TextBox kScoreValue{40, 305, 440, 345};
constexpr TextBox kTimeValue{40, 243, 440, 283};
constexpr TextBox kScoreLines{498, 190, 1212, 640};
// Where the tenth line's texts lie, and where an eleventh's would.
constexpr TextBox kTenthLine{498, 592, 1212, 622};
constexpr TextBox kBelowTheLines{498, 634, 1212, 660};

// Lists the box row by row, with right and bottom left out, so the same index means the same pixel
// in two shots of one box. The test looks at the green byte of 0xRRGGBB: the accent red 0xc8102e
// has 0x10 there and stays dark, while a pixel with 0x90 or more is bright.
std::vector<bool> BrightPixels(const test::Picture& shot, const TextBox& box) {
  std::vector<bool> bright;
  for (uint32_t y = box.top; y < box.bottom; ++y) {
    for (uint32_t x = box.left; x < box.right; ++x)
      bright.push_back((shot.At(x, y) >> 8 & 0xff) >= 0x90);
  }
  return bright;
}

// Few pixels of a glyph's edge may fall either way over a moving backdrop; a different text
// changes whole strokes.
size_t Differences(const std::vector<bool>& a, const std::vector<bool>& b) {
  // Both lists must come from boxes of the same size, since b is read at a's indices.
  size_t differences = 0;
  for (size_t i = 0; i < a.size(); ++i) differences += a[i] != b[i];
  return differences;
}
// At most 4 differing pixels mean the same text and more than 20 another one. A result between the
// two fails either check, so a doubtful picture is never taken as proof.
constexpr size_t kSameText = 4, kOtherText = 20;

TEST_F(PauseTest, TheStatsPageAddsUpWhatItLists) {
  Start(Page::kStats, "player_name = Ada\nmatch_seconds = 7260\n");
  const auto show =
      [&](std::initializer_list<std::pair<std::string_view, std::string_view>> stats) {
        // The three keys are erased first, so no shot inherits a line from the one before.
        for (std::string_view key : {"stat.A", "stat.B", "stat.C"}) menu->settings.Erase(key);
        for (auto [key, value] : stats) menu->settings.Set(key, value);
        ui.RunFrames();
        return ui.Screenshot("stats-1280x720");
      };
  // 100 + 20 with a count that does not parse left out reads as one line of 120 does.
  const test::Picture summed = show({{"stat.A", "1,100"}, {"stat.C", "2,20"}, {"stat.B", "x,50"}});
  const test::Picture single = show({{"stat.A", "3,120"}});
  // With B's count valid the total is 100 + 20 + 50 = 170, so both the score and the list have to
  // change.
  const test::Picture counted = show({{"stat.A", "1,100"}, {"stat.C", "2,20"}, {"stat.B", "1,50"}});
  const test::Picture listed = show({{"stat.A", "1,100"}, {"stat.C", "2,20"}});
  ASSERT_EQ(summed.width, 1280u);

  EXPECT_LE(Differences(BrightPixels(summed, kScoreValue), BrightPixels(single, kScoreValue)),
            kSameText);
  EXPECT_GT(Differences(BrightPixels(summed, kScoreValue), BrightPixels(counted, kScoreValue)),
            kOtherText);
  // The skipped key is not listed either; one that counts is.
  EXPECT_LE(Differences(BrightPixels(summed, kScoreLines), BrightPixels(listed, kScoreLines)),
            kSameText);
  EXPECT_GT(Differences(BrightPixels(counted, kScoreLines), BrightPixels(listed, kScoreLines)),
            kOtherText);
}

TEST_F(PauseTest, TheStatsPageShowsTheTimeAndTheTenBestLinesAndGoesBackToItsRow) {
  Start(Page::kStats, "player_name = Ada\nmatch_seconds = 7260\n");
  const auto shot = [&] {
    ui.RunFrames();
    return ui.Screenshot("stats-1280x720");
  };
  // 7260 seconds are 121 minutes, shown as 2 H 01 MIN. 7319 seconds are still 121 whole minutes,
  // and 7320 make 122.
  const test::Picture two_hours_one = shot();
  EXPECT_EQ(menu->State<StatsRecord>().time, "2 H 01 MIN");
  // The minutes are whole: 59 seconds more read the same, 60 more do not.
  menu->settings.Set("match_seconds", "7319");
  const test::Picture still_one = shot();
  menu->settings.Set("match_seconds", "7320");
  const test::Picture two = shot();
  EXPECT_EQ(menu->State<StatsRecord>().time, "2 H 02 MIN");
  EXPECT_LE(
      Differences(BrightPixels(two_hours_one, kTimeValue), BrightPixels(still_one, kTimeValue)),
      kSameText);
  EXPECT_GT(Differences(BrightPixels(two_hours_one, kTimeValue), BrightPixels(two, kTimeValue)),
            kOtherText);

  // Twelve events: the ten with the most points show, and nothing below the tenth.
  for (int event = 1; event <= 12; ++event) {
    // Event n is worth 10 * n points, so the expected order runs from 120 points down to 30 and
    // events 02 and 01 drop out.
    menu->settings.Set(fmt::format("stat.Event_{:02d}", event), fmt::format("1,{}", 10 * event));
  }
  const test::Picture twelve = shot();
  std::vector<std::string> titles;
  for (const StatsRecord::Row& row : menu->State<StatsRecord>().rows) titles.push_back(row.title);
  EXPECT_THAT(titles,
              testing::ElementsAre("EVENT 12", "EVENT 11", "EVENT 10", "EVENT 09", "EVENT 08",
                                   "EVENT 07", "EVENT 06", "EVENT 05", "EVENT 04", "EVENT 03"));
  EXPECT_EQ(std::ranges::count(BrightPixels(twelve, kBelowTheLines), true), 0);
  // Shows that the tenth line is really drawn; without it, the empty box below would also pass on
  // a page with too few lines.
  EXPECT_GT(std::ranges::count(BrightPixels(twelve, kTenthLine), true), kOtherText);

  // The row is changed first, so the expected row cannot simply be what an earlier step left
  // behind.
  menu->menu_row = 0;
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kMainMenu);
  EXPECT_EQ(menu->menu_row, kHomeStats);
}

TEST_F(PauseTest, TheRegistryReceivesTheTotalsAndTheMatchScore) {
  test::Registry registry;
  qor::cvar::SetFlagByName("vn_backend_registry", registry.address());
  Create("player_name = Ada\nstat.A = 3,120\n");
  SendLeaderboard(*menu, "a test");
  menu->join.joined_gid = "g-7";
  menu->match.score = 12;
  PostMatchScore(*menu);
  // The registry is polled until the match score shows up. The stats post is awaited through its
  // log line, which is written once the backend has accepted it, so its request is already
  // recorded by then.
  ASSERT_TRUE(test::WaitUntil([&] { return !registry.Requests("match_score").empty(); }));
  ASSERT_TRUE(test::WaitUntil([&] { return log.Has("VN leaderboard: stats posted for Ada"); }));
  EXPECT_THAT(
      registry.Requests("stats_put"),
      testing::ElementsAre(
          R"({"op": "stats_put", "name": "Ada", "score": 120, "seconds": 0, "captures": 0})"));
  EXPECT_THAT(
      registry.Requests("match_score"),
      testing::ElementsAre(R"({"op": "match_score", "gid": "g-7", "name": "Ada", "score": 12})"));
}

}  // namespace
}  // namespace varnok::menu

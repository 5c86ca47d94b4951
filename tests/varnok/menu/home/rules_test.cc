// The home pages' rules, without a window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "varnok/menu/home/home_cards.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/home/home_ticks.h"
#include "varnok/menu/home/intro.h"
#include "varnok/menu/home/projects.h"

namespace varnok::menu {
namespace {

using testing::Optional;
using update::State;

// The opacities follow from the distance to a card's start or end. The rating card ends at 3 s, so
// at 2.8 s it stands at 0.2 / 0.4 = 0.5. Without the maker's card, card5 moves up into its place,
// which is why 3 + 7.9 s gives zarn in one case and card5 in the other.
TEST(IntroTimeline, ShowsTheCardsWithTheirFadesAtTheirTimes) {
  struct Case {
    double t;
    bool maker_card;
    std::optional<std::string_view> card;
    double opacity;
  };
  // The rating card fades in and out over 0.4 s; each card fades in over 0.25 s and out over its
  // own fade before its end.
  const Case kCases[] = {
      {0.2, true, "esrb", 0.5},           {1.5, false, "esrb", 1},
      {2.8, true, "esrb", 0.5},           {3.1, true, std::nullopt, 0},
      {3.27 + 0.125, true, "card1", 0.5}, {3 + 2.19 - 0.15, false, "card1", 0.5},
      {3 + 7.9, true, "zarn", 0.2},       {3 + 7.9, false, "card5", 0.28},
      {3 + 6.01, true, "card4", 0.04},    {3 + 6.01, false, "card3", 0.0333},
      {3 + 13.7, true, "card5", 0.5},     {3 + 12.33 - 0.45, false, "card5", 0.5},
      {3 + 14.2, true, std::nullopt, 0},  {3 + 12.4, false, std::nullopt, 0},
  };
  for (const Case& c : kCases) {
    const auto card = IntroCardAt(c.t, c.maker_card);
    SCOPED_TRACE(testing::Message() << "at " << c.t << " maker " << c.maker_card);
    ASSERT_EQ(card.has_value(), c.card.has_value());
    if (!card) continue;
    EXPECT_EQ(card->name, *c.card);
    EXPECT_NEAR(card->opacity, c.opacity, 0.01);
    EXPECT_EQ(card->stretch, card->name == "esrb" || card->name == "card5");
  }
}

TEST(IntroTimeline, EndsByItselfOrByASkipAfterTheFirstMoments) {
  // A skip counts from about 0.3 s on. Without the maker's card the end comes 1.82 s sooner, at
  // about 15.43 s rather than 17.25 s.
  EXPECT_FALSE(IntroEnds(0.29, true, /*skip=*/true));
  EXPECT_TRUE(IntroEnds(0.31, true, /*skip=*/true));
  EXPECT_FALSE(IntroEnds(17.24, true, false));
  EXPECT_TRUE(IntroEnds(17.26, true, false));
  EXPECT_FALSE(IntroEnds(15.42, false, false));
  EXPECT_TRUE(IntroEnds(15.44, false, false));
}

TEST(HomeUpdateChecks, RetryOnTheirScheduleStopAfterThreeFailedDownloadsAndNeverAfterAnInstall) {
  UpdateChecks checks;
  std::vector<double> failed_checks;
  for (double now = 1; now < 2000; now += 1) {
    // The same object goes into each call and carries the schedule on: after the check at 1 s the
    // next come 30 s and then 60 s later, and the third failure is the last.
    if (UpdateCheckDue({State::Failed}, checks, now, 0)) failed_checks.push_back(now);
  }
  EXPECT_THAT(failed_checks, testing::ElementsAre(1, 31, 91));

  UpdateChecks unanswered;
  std::vector<double> times;
  for (double now = 1; now < 3000; now += 1) {
    if (UpdateCheckDue({State::Checked}, unanswered, now, 0)) times.push_back(now);
  }
  // The gaps grow from 30 s over 60, 120 and 300 to 600 s and then stay there: 1 + 30 = 31, 31 +
  // 60 = 91, 91 + 120 = 211, 211 + 300 = 511, 511 + 600 = 1111.
  EXPECT_THAT(times, testing::ElementsAre(1, 31, 91, 211, 511, 1111, 1711, 2311, 2911));

  // Not even after six hours, or once the page is reached again.
  UpdateChecks install;
  std::vector<double> install_checks;
  for (double now = 1; now < 30000; now += 1) {
    if (UpdateCheckDue({State::Failed, false, /*install_failed=*/true}, install, now, 1)) {
      install_checks.push_back(now);
    }
  }
  EXPECT_THAT(install_checks, testing::IsEmpty());
}

TEST(HomeUpdateChecks, AnOldAnswerIsRenewedOnlyWhenThePageIsReached) {
  // The calls below share this object, so their order matters. At 500 s an answer is younger than
  // ten minutes and at 700 s it is older; 21601 s lies just past six hours.
  UpdateChecks checks;
  EXPECT_EQ(UpdateCheckDue({State::Checked, true}, checks, 500, 600), std::nullopt);
  EXPECT_THAT(
      UpdateCheckDue({State::Checked, true}, checks, 700, 600),
      Optional(std::string_view("the main menu reached, the last answer is over ten minutes "
                                "old")));
  EXPECT_EQ(UpdateCheckDue({State::Checked, true}, checks, 700, 0.02), std::nullopt);
  EXPECT_THAT(UpdateCheckDue({State::Downloading}, checks, 21601, 0.02),
              Optional(std::string_view("six hours since the last one")));
}

TEST(ServiceRecord, RankProgressAndScore) {
  // 3099 minutes are one short of the next rank at 3100; with a step of 500 from 2600 that is 499
  // / 500 = 0.998.
  const RankStep near_top = RankProgress(21, 3099);
  EXPECT_NEAR(near_top.fraction, 0.998, 1e-6);
  EXPECT_EQ(near_top.minutes_left, 1);
  EXPECT_EQ(RankProgress(1, 0).minutes_left, 10);
  EXPECT_EQ(RankProgress(23, 5000).fraction, 1);
  EXPECT_EQ(RankProgress(5, 10).fraction, 0) << "the minutes lie below the rank's start";

  Settings settings("");
  // The score adds up the second number of each named stat, here 12.5 + 30 = 42.5. This entry has
  // no name after the dot, flags has no second number and stats lacks the dot, so none of the
  // three counts.
  settings.Set("stat.", "1,500");
  settings.Set("stat.kills", "3,12.5");
  settings.Set("stat.flags", "7");
  settings.Set("stats", "1,9");
  settings.Set("stat.wins", "2,30,1");
  EXPECT_DOUBLE_EQ(StatsScore(settings), 42.5);
}

TEST(ProjectsGrid, DirectionsMoveBetweenTheFeaturedCardTheGridAndTheStrip) {
  struct Case {
    int from;
    Input input;
    int to;
  };
  // -1 is the featured card, 0 to 13 the grid in rows of seven, and 14 the strip. Down from 2
  // gives 2 + 7 = 9, and left from 7 crosses to the end of the row above, 6.
  const Case kCases[] = {
      {-1, {.down = true}, 0},   {3, {.up = true}, -1},    {10, {.up = true}, 3},
      {9, {.down = true}, 14},   {14, {.up = true}, 7},    {2, {.down = true}, 9},
      {0, {.left = true}, 0},    {7, {.left = true}, 6},   {6, {.right = true}, 7},
      {13, {.right = true}, 13}, {-1, {.left = true}, -1}, {14, {.right = true}, 14},
      {-1, {.up = true}, -1},    {14, {.down = true}, 14},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MoveProjectsRow(c.from, c.input), c.to) << "from " << c.from;
  }
  EXPECT_EQ(ProjectUrl(0), "") << "the maker has named no repository";
}

}  // namespace
}  // namespace varnok::menu

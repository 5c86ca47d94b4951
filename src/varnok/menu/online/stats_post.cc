/*
 * Posts totals and match scores without holding up the menu, and works out the rank.
 * SendLeaderboard has BuildStatsPost gather everything from the settings on the calling thread,
 * then hands the result to a detached worker, where RunStatsPost tries up to four times. Builder
 * and workers share one counter: a post whose number no longer equals `g_posts` gives up before
 * its next try. PostMatchScore goes a shorter way, with one request and no retry.
 */
#include "varnok/menu/online/stats_post.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "qor/system/kernel_state.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"
#include "varnok/online/registry/registry_request.h"

namespace varnok::menu {
namespace {

using std::chrono::seconds;

constexpr std::string_view kStatPrefix = "stat.";
constexpr std::string_view kCaptureEvent = "CQ_StringForFlagCapture";
// The wait before each try. Leaving out the time that the sends take, the tries fall 0, 5, 20 and
// 50 seconds after the start.
constexpr std::array<seconds, 4> kWait{seconds(0), seconds(5), seconds(15), seconds(30)};
constexpr int kFirstRank = 1;
constexpr int kLastRank = 23;
// The minutes at which each rank above the first begins.
constexpr std::array<double, kLastRank - 1> kRankMinutes{
    10,  25,  45,  70,   100,  140,  190,  250,  320,  400,  500,
    620, 760, 920, 1100, 1300, 1550, 1850, 2200, 2600, 3100, 3700};
constexpr size_t kRefusalBytes = 200;

// Counts the posts made, so that a worker sees when its totals are no longer the newest.
constinit std::atomic<uint64_t> g_posts = 0;

// A number as the settings hold it; what is not finite counts as 0.
double StoredNumber(std::string_view text) {
  // strtod needs a terminating zero, which a view into a longer value may lack, hence the copy.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

std::string UnlockedAchievements() {
  std::vector<std::string> ids;
  if (qor::system::KernelState* kernel = qor::system::kernel_state()) {
    const qor::system::AchievementManager& achievements = kernel->achievements();
    for (const auto& achievement : achievements.ListAchievements()) {
      if (achievements.IsUnlocked(achievement.id)) ids.push_back(std::to_string(achievement.id));
    }
  }
  // A JSON array such as "[3,7]"; without a kernel or an unlocked achievement it is "[]".
  return fmt::format("[{}]", fmt::join(ids, ","));
}

bool OnThisPc(std::string_view registry) {
  // Compares text only, so a host name such as "localhost" doesn't count.
  return registry.size() >= 4 && registry.starts_with("127.");
}

}  // namespace

int Rank(const Settings& settings, double seconds) {
  const auto fixed = qor::ParseInteger<int32_t>(settings.View("rank"));
  if (fixed && *fixed >= kFirstRank && *fixed <= kLastRank) return *fixed;
  const double minutes = seconds / 60;
  if (std::isnan(minutes)) return kFirstRank;
  // The rank is 1 plus the thresholds reached. 7200 seconds are 120 minutes, which reach 10, 25,
  // 45, 70 and 100: rank 6. From 3700 minutes on, all 22 are reached, giving 23.
  return kFirstRank + static_cast<int>(std::ranges::count_if(
                          kRankMinutes, [&](double threshold) { return minutes >= threshold; }));
}

int Rank(const Settings& settings) {
  return Rank(settings, std::strtod(settings.Get("match_seconds", "0").c_str(), nullptr));
}

std::string PostedName(std::string_view name) {
  std::string kept;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ') kept += c;
  }
  return kept;
}

std::optional<StatsPost> BuildStatsPost(const Settings& settings, std::string_view reason) {
  double score = 0;
  int captures = 0;
  settings.ForEach(kStatPrefix, [&](std::string_view event, std::string_view value) {
    const size_t comma = value.find(',');
    if (comma != value.npos) score += StoredNumber(value.substr(comma + 1));
    if (event == kCaptureEvent) {
      // strtol stops at the comma, so "4,60" gives 4 captures.
      captures = static_cast<int>(std::strtol(std::string(value).c_str(), nullptr, 10));
    }
  });
  std::string name = PostedName(settings.View("player_name"));
  // Leaves before `g_posts` goes up, so a call without a usable name doesn't end the tries of an
  // earlier post.
  if (name.empty()) return std::nullopt;
  const bool test_progression = settings.Is("test_progression", "1");
  const double seconds = StoredNumber(settings.Get("match_seconds", "0"));

  JsonLine request = JsonLine()
                         .Text("op", "stats_put")
                         .Text("name", name)
                         .Raw("score", fmt::format("{:.0f}", score))
                         .Raw("seconds", fmt::format("{:.0f}", seconds))
                         .Number("captures", captures);
  if (test_progression) {
    request.Number("rank", Rank(settings)).Raw("achievements", UnlockedAchievements());
  }
  // Raising the counter here is what supersedes the earlier posts, even if this one is never sent.
  return StatsPost{.request = std::move(request),
                   .test_progression = test_progression,
                   .name = std::move(name),
                   .score = score,
                   .seconds = seconds,
                   .reason = std::string(reason),
                   .number = ++g_posts};
}

void RunStatsPost(const StatsPost& post, const StatsWait& wait, const StatsSend& send) {
  for (size_t attempt = 0; attempt < kWait.size(); ++attempt) {
    if (kWait[attempt] > seconds(0)) wait(kWait[attempt]);
    // Checked after the wait, since a newer post may have been made meanwhile.
    if (post.number != g_posts) {
      QOR_LOG_INFO("VN leaderboard: newer totals are on their way; the post for {} ({}) stops",
                   post.name, post.reason);
      return;
    }
    std::string answer;
    // For a test profile the registry flag is looked at before every try, and `send` isn't called
    // unless it names this PC. That counts as no answer, so the loop goes on.
    const bool sent = (!post.test_progression || OnThisPc(FLAGS_vn_backend_registry.Get())) &&
                      send(post.request, answer);
    if (!sent) {
      QOR_LOG_WARN(
          "VN leaderboard: no answer from the backend posting stats for {} ({}), try {} "
          "of {}",
          post.name, post.reason, attempt + 1, kWait.size());
      continue;
    }
    // An answer ends the tries even when it is a refusal; only a missing answer is tried again.
    if (qor::Contains(answer, "\"ok\": true")) {
      QOR_LOG_INFO("VN leaderboard: stats posted for {} ({}: score {:.0f}, {:.0f} s played{})",
                   post.name, post.reason, post.score, post.seconds,
                   post.test_progression ? ", test profile, local backend only" : "");
    } else {
      QOR_LOG_WARN("VN leaderboard: stats for {} refused by the backend ({}): {}", post.name,
                   post.reason, std::string_view(answer).substr(0, kRefusalBytes));
    }
    return;
  }
}

std::optional<JsonLine> MatchScoreRequest(const Settings& settings, std::string_view gid,
                                          double score) {
  const std::string name = PostedName(settings.View("player_name"));
  if (name.empty()) return std::nullopt;
  // "nan" and "inf" aren't JSON numbers, so a score that isn't finite is sent as 0.
  return JsonLine()
      .Text("op", "match_score")
      .Text("gid", gid)
      .Text("name", name)
      .Raw("score", fmt::format("{:.0f}", std::isfinite(score) ? score : 0));
}

void SendLeaderboard(GameMenu& menu, std::string_view cause) {
  std::optional<StatsPost> post = BuildStatsPost(menu.settings, cause);
  if (!post) return;
  // The lambda captures the post alone, not the menu or its settings, so both may change while the
  // worker sleeps.
  std::thread([post = std::move(*post)] {
    RunStatsPost(
        post, [](seconds time) { std::this_thread::sleep_for(time); },
        [](const JsonLine& request, std::string& answer) {
          return RegistryRequest(request, answer);
        });
  }).detach();
}

void PostMatchScore(GameMenu& menu) {
  std::optional<JsonLine> request =
      MatchScoreRequest(menu.settings, menu.join.joined_gid, menu.match.score);
  if (!request) return;
  // The answer is dropped: a failed match score is neither logged here nor sent again.
  std::thread([request = std::move(*request)] {
    std::string answer;
    RegistryRequest(request, answer);
  }).detach();
}

}  // namespace varnok::menu

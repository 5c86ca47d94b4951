/*
 * Splits a comma-separated list into a fixed ring of level paths and keeps the position in it
 * together with the deadline of a pending change. EndRound sets the deadline, IsChangeDue compares
 * it with the clock, and Advance clears it and steps on. Judge reads the same state to rule on a
 * level change that the game begins itself. The entries never change after construction, so only
 * the other members need the mutex.
 */
#include "varnok/online/server/rotation.h"

#include <algorithm>
#include <array>

#include "qor/base/text.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"

namespace varnok {
namespace {

struct MapInfo {
  std::string_view key;
  std::string_view level;
  std::string_view title;
};

constexpr std::array kMaps{
    MapInfo{"wake", "Levels/Wake_island_s", "Wake Island"},
    MapInfo{"guadalcanal", "Levels/Guadal_Canal", "Guadalcanal"},
    MapInfo{"iwo", "Levels/Iwo_Jima_s", "Iwo Jima"},
    MapInfo{"coral", "Levels/Coral_sea", "Coral Sea"},
};

// Where the game restarts its level by itself after a round, and for how long it may still try.
constexpr uint32_t kRestartCallSite = 0x8232F1BC;
constexpr std::chrono::seconds kRestartWindow(30);
// Keeps any flag value within the clock's range.
constexpr double kLongestPause = 1e9;

// A known short name becomes its level path; any other text is taken as a path as it stands, and
// blank pieces vanish. "wake, ,Levels/X" gives Levels/Wake_island_s and Levels/X. Case counts
// here: "Wake" is not the key "wake".
std::vector<std::string> Parse(std::string_view list) {
  std::vector<std::string> levels;
  for (const std::string_view field : qor::Split(list, ',')) {
    const std::string_view piece = qor::Trim(field, " \t");
    const auto known = std::ranges::find(kMaps, piece, &MapInfo::key);
    if (!piece.empty()) levels.emplace_back(known == kMaps.end() ? piece : known->level);
  }
  return levels;
}

}  // namespace

// For an unknown path the result views the argument's own characters, so it must not outlive them.
std::string_view TitleOf(std::string_view level) {
  const auto known = std::ranges::find(kMaps, level, &MapInfo::level);
  return known == kMaps.end() ? level : known->title;
}

Rotation::Rotation(std::string_view list) : entries_(Parse(list)) {}

std::vector<std::string> Rotation::RotationTitles() const {
  std::vector<std::string> titles;
  for (const std::string& level : entries_) titles.emplace_back(TitleOf(level));
  return titles;
}

std::string Rotation::CurrentMapTitle() const {
  std::lock_guard lock(mutex_);
  return std::string(started_ ? TitleOf(Entry(0)) : "");
}

std::string Rotation::NextMapTitle() const {
  std::lock_guard lock(mutex_);
  // The ring may hold one map: (0 + 1) % 1 is 0, so the next map is then the current one.
  return std::string(entries_.empty() ? "" : TitleOf(Entry(1)));
}

std::optional<std::string> Rotation::Start() {
  std::lock_guard lock(mutex_);
  // The empty test comes first, so that started_ stays false without a list. Entry divides by the
  // list's size, and CurrentMapTitle relies on started_ to avoid that.
  if (entries_.empty() || std::exchange(started_, true)) return std::nullopt;
  return entries_.front();
}

void Rotation::EndRound(double pause_seconds, Time now) {
  std::lock_guard lock(mutex_);
  // A second call during the pause keeps the first deadline instead of pushing it back.
  if (entries_.empty() || change_due_) return;
  const double pause = qor::cvar::Bounded(pause_seconds, 0, kLongestPause);
  change_due_ = now + std::chrono::milliseconds(static_cast<int64_t>(pause * 1000));
  QOR_LOG_INFO("VN rotation: the round is over; {} in {:.0f} s", TitleOf(Entry(1)), pause);
}

bool Rotation::IsChangeDue(Time now) const {
  std::lock_guard lock(mutex_);
  return change_due_ && now >= *change_due_;
}

// Does not compare `now` with the deadline; callers do that first. The old entry must be copied
// before the index moves, since IsRestartOfOldLevel compares against it. The index itself never
// wraps, only Entry does: with three maps, index 2 becomes 3 and gives entry 0.
std::optional<std::string> Rotation::Advance(Time now) {
  std::lock_guard lock(mutex_);
  if (!change_due_) return std::nullopt;
  change_due_.reset();
  last_change_ = now;
  replaced_entry_ = Entry(0);
  ++index_;
  return Entry(0);
}

// Judge already holds the mutex, which cannot be locked twice. A change at second 100 covers
// requests up to, but not including, second 130. The call site counts whatever the level, even one
// whose name could not be read.
bool Rotation::IsRestartOfOldLevel(std::string_view level, uint32_t return_address,
                                   Time now) const {
  return last_change_ && now - *last_change_ < kRestartWindow &&
         (return_address == kRestartCallSite || qor::EqualsIgnoreCase(level, replaced_entry_));
}

// Changes nothing: after kReplace the caller must still call Advance, and may find that another
// thread was faster. While a change is pending, the deadline alone decides; the level and return
// address matter only afterwards.
Rotation::Verdict Rotation::Judge(std::string_view level, uint32_t return_address, Time now) const {
  std::lock_guard lock(mutex_);
  if (change_due_) {
    if (now >= *change_due_) return Verdict::kReplace;
    QOR_LOG_INFO(
        "VN rotation: the game restarts {} after the round's end (lr {:08X}): held, {} in {:.0f} s",
        TitleOrUnknown(level), return_address, TitleOf(Entry(1)),
        qor::ToSeconds(*change_due_ - now));
    return Verdict::kIgnore;
  }
  if (!IsRestartOfOldLevel(level, return_address, now)) return Verdict::kPass;
  QOR_LOG_INFO("VN rotation: the game restarts {} just after our change to {} (lr {:08X}): dropped",
               TitleOrUnknown(level), TitleOf(Entry(0)), return_address);
  return Verdict::kIgnore;
}

}  // namespace varnok

#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/base/clock.h"

namespace varnok {

// The title that players know a level path by; an unknown path is its own.
std::string_view TitleOf(std::string_view level);

// The maps that a dedicated server plays in turn, and when the next is due. It only decides: the
// caller changes the level. Any thread.
class Rotation {
 public:
  using Time = qor::Clock::time_point;

  // What becomes of a level change that the game itself begins.
  enum class Verdict { kPass, kIgnore, kReplace };

  // `list` holds short names or level paths between commas; an empty one leaves all to the game.
  explicit Rotation(std::string_view list);

  std::vector<std::string> RotationTitles() const;
  // Empty before Start.
  std::string CurrentMapTitle() const;
  std::string NextMapTitle() const;

  // The first call gives the level that counts as running.
  std::optional<std::string> Start();
  // Begins the pause before the next map, unless one is under way.
  void EndRound(double pause_seconds, Time now);
  bool IsChangeDue(Time now) const;
  // Moves on and gives the new level, unless another thread has done so since the round's end.
  std::optional<std::string> Advance(Time now);
  // `level` is empty when unknown.
  Verdict Judge(std::string_view level, uint32_t return_address, Time now) const;

 private:
  const std::string& Entry(size_t ahead) const {
    return entries_[(index_ + ahead) % entries_.size()];
  }
  bool IsRestartOfOldLevel(std::string_view level, uint32_t return_address, Time now) const;

  const std::vector<std::string> entries_;
  mutable std::mutex mutex_;
  size_t index_ = 0;
  bool started_ = false;
  std::optional<Time> change_due_;
  std::optional<Time> last_change_;
  std::string replaced_entry_;
};

// How a log line names the level that the game asks for.
inline std::string_view TitleOrUnknown(std::string_view level) {
  return level.empty() ? "its level" : TitleOf(level);
}

}  // namespace varnok

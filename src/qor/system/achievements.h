#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qor::system {

struct AchievementInfo {
  uint32_t id = 0;
  std::string title;
  std::string description;
  // Shown in place of the description while the achievement is locked; may be empty.
  std::string locked_description;
  int32_t points = 0;
};

// The title's achievements and which of them the player has. Any thread.
class AchievementManager {
 public:
  // Reads the unlocked ids, one a line, from the file, which from then on records every unlock.
  void UseFile(std::filesystem::path file);
  // Replaces the list.
  void Register(std::vector<AchievementInfo> achievements);

  // In the title's order.
  std::vector<AchievementInfo> ListAchievements() const;
  bool IsUnlocked(uint32_t id) const;
  // False when the title has no such achievement.
  bool Unlock(uint32_t id);

 private:
  void Save() const;

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::vector<AchievementInfo> achievements_;
  std::set<uint32_t> unlocked_;
};

}  // namespace qor::system

/*
 * Keeps the unlocked ids in a set, apart from the list of achievements, and mirrors them to a text
 * file; Unlock accepts only listed ids, so Register has to come first.
 */
#include "qor/system/achievements.h"

#include <algorithm>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace qor::system {

void AchievementManager::UseFile(std::filesystem::path file) {
  const std::string text = ReadTextFile(file).value_or("");
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  for (const std::string_view line : SplitLines(text)) {
    // Lines that do not parse are skipped, and the ids join those already unlocked.
    if (const auto id = ParseInteger<uint32_t>(Trim(line))) unlocked_.insert(*id);
  }
}

void AchievementManager::Register(std::vector<AchievementInfo> achievements) {
  std::lock_guard lock(mutex_);
  achievements_ = std::move(achievements);
}

std::vector<AchievementInfo> AchievementManager::ListAchievements() const {
  std::lock_guard lock(mutex_);
  return achievements_;
}

bool AchievementManager::IsUnlocked(uint32_t id) const {
  std::lock_guard lock(mutex_);
  return unlocked_.contains(id);
}

bool AchievementManager::Unlock(uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto achievement = std::ranges::find(achievements_, id, &AchievementInfo::id);
  if (achievement == achievements_.end()) return false;
  // A repeated unlock inserts nothing, so it returns true without another write.
  if (unlocked_.insert(id).second) {
    QOR_LOG_INFO("Achievement unlocked: {}", achievement->title);
    Save();
  }
  return true;
}

// The caller holds mutex_, which must not be locked again here. The whole set is rewritten, so an
// id whose write failed goes out with the next new unlock.
void AchievementManager::Save() const {
  if (file_.empty()) return;
  std::string text;
  for (const uint32_t id : unlocked_) text += fmt::format("{}\n", id);
  if (!CreateFolders(file_.parent_path()) || !WriteFileAtomic(file_, text)) {
    QOR_LOG_WARN("The achievements could not be saved to {}", file_.string());
  }
}

}  // namespace qor::system

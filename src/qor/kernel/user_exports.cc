/*
 * Answers the guest's questions about its user, language and online state, and handles its
 * notifications and achievements. One user exists, index 0, signed in locally with a fixed name
 * and id; for other indexes the calls report no such user or not signed in. Notifications wait in
 * a listener object that the guest polls with XNotifyGetNext. Achievements are copied out of guest
 * memory and handed to the kernel state, which later unlocks them by id.
 */
#include <algorithm>
#include <string_view>

#include "qor/cvar/flag.h"
#include "qor/kernel/abi/exports.h"
#include "qor/kernel/handles.h"
#include "qor/system/achievements.h"
#include "qor/system/notification_listener.h"

QOR_DEFINE_INT32(user_language, 1, "System",
                 "The game's language: 1 English, 2 Japanese, 3 German, 4 French, 5 Spanish, "
                 "6 Italian");

namespace qor::kernel::exports {
namespace {

using system::NotificationListener;

constexpr uint32_t kLocalUser = 0;
constexpr std::string_view kLocalUserName = "Player";
constexpr uint64_t kLocalUserId = 0xE000000000000001;

// These bound how much one guest call can make the host read and allocate.
constexpr uint32_t kMaxAchievements = 256;
constexpr uint32_t kMaxAchievementTextLength = 1024;

std::optional<system::AchievementInfo> LoadAchievement(Ptr<const Achievement> achievement) {
  const auto record = Load(achievement);
  if (!record) return std::nullopt;
  const auto title = LoadText(record->title, kMaxAchievementTextLength);
  const auto description = LoadText(record->description, kMaxAchievementTextLength);
  const auto locked_description = LoadText(record->locked_description, kMaxAchievementTextLength);
  // One unreadable text rejects the whole record, so an achievement is not registered with parts
  // missing.
  if (!title || !description || !locked_description) return std::nullopt;
  return system::AchievementInfo{record->id, *title, *description, *locked_description,
                                 record->points};
}

}  // namespace

uint32_t XGetLanguage() { return static_cast<uint32_t>(FLAGS_user_language.Get()); }

SigninState XamUserGetSigninState(uint32_t user) {
  return user == kLocalUser ? SigninState::kSignedInLocally : SigninState::kNotSignedIn;
}

Result XamUserGetName(uint32_t user, Ptr<char> name, uint32_t size) {
  if (user != kLocalUser) return Result::kNoSuchUser;
  return StoreText(name, size, kLocalUserName) ? Result::kSuccess : Result::kInvalidParameter;
}

Result XamUserGetXUID(uint32_t user, Ptr<Be<uint64_t>> id) {
  if (user != kLocalUser) return Result::kNoSuchUser;
  return Store(id, kLocalUserId) ? Result::kSuccess : Result::kInvalidParameter;
}

NatType XOnlineGetNatType() { return NatType::kStrict; }

Result XMsgInProcessCall(uint32_t app, uint32_t message, uint32_t, Ptr<void>) {
  // Both the app and the message must match to get kNotLoggedOn; the same message sent to another
  // app gives kNotFound.
  const bool is_lookup = app == kAppOnline && message == kMessageGetServiceInfo;
  return is_lookup ? Result::kNotLoggedOn : Result::kNotFound;
}

Handle XamNotifyCreateListener(uint32_t areas) {
  auto listener = std::make_shared<NotificationListener>();
  // A new listener learns the present state as if it had just come about.
  if (areas & kNotifySystem) listener->Post({kNotificationSigninChanged, 1 << kLocalUser});
  return system::kernel_state()->objects().Add(std::move(listener));
}

uint32_t XNotifyGetNext(Handle listener, uint32_t wanted_id, Ptr<Be<uint32_t>> id,
                        Ptr<Be<uint32_t>> parameter) {
  const auto object = Lookup<NotificationListener>(listener);
  // A bad handle and a listener with nothing to give look the same to the guest: the call returns
  // 0 and leaves both outputs unwritten.
  const auto notification = object ? object->Take(wanted_id) : std::nullopt;
  if (!notification) return 0;
  StoreIfWanted(id, notification->id);
  StoreIfWanted(parameter, notification->parameter);
  return 1;
}

Result XamRegisterAchievements(Ptr<const Achievement> achievements, uint32_t count) {
  if (count > kMaxAchievements) return Result::kInvalidParameter;
  std::vector<system::AchievementInfo> list;
  // Register is called only after the whole list has loaded, so a bad record at index 5 of 10
  // means that none of the ten is registered. A count of 0 registers an empty list.
  for (uint32_t i = 0; i < count; ++i) {
    auto info = LoadAchievement(Element(achievements, i));
    if (!info) return Result::kInvalidParameter;
    list.push_back(std::move(*info));
  }
  system::kernel_state()->achievements().Register(std::move(list));
  return Result::kSuccess;
}

Result XamUnlockAchievement(uint32_t id) {
  return system::kernel_state()->achievements().Unlock(id) ? Result::kSuccess : Result::kNotFound;
}

}  // namespace qor::kernel::exports

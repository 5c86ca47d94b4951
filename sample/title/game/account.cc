/*
 * Handles the player's account through calls to the system: it registers and unlocks achievements,
 * reads the name and id of user 0, and follows notifications. SignIn creates the listener, and
 * until then PollNotifications does nothing. The match service is looked up only when a
 * notification says that the connection changed, and the answer is just reported.
 */
#include "sample/title/game/account.h"

#include "sample/title/base/kernel.h"
#include "sample/title/base/report.h"

namespace sample {
namespace {

// In the order of their ids.
constexpr kernel::Achievement kAchievements[] = {
    {1, 5, "Ashore", "Set foot on the island.", "Set foot on the island."},
    {2, 5, "First Shot", "Fire a weapon.", "Fire a weapon."},
    {3, 10, "Behind the Wheel", "Take the driver's seat.", "Take the driver's seat."},
    {4, 10, "Riding High", "Man the vehicle's gun.", "Man the vehicle's gun."},
    {5, 20, "Airborne", "Lift the plane off the ground.", "Something here has wings."},
    {6, 20, "Colours Up", "Capture a flag.", "Capture a flag."},
    {7, 50, "The Whole Island", "Hold every flag at once.", "Keep playing to find out."},
    {8, 10, "Good Company", "Join a squad.", "Join a squad."},
};
constexpr uint32_t kMatchService = 0x4E2B0001;

// Zeroed at the start, so SignedInName gives an empty string before SignIn.
char name[kernel::kUserNameSize];
kernel::Handle listener = 0;

void LookUpService() {
  kernel::ServiceInfo service{};
  if (kernel::XMsgInProcessCall(kernel::kAppOnline, kernel::kMessageGetServiceInfo, kMatchService,
                                &service) != kernel::Result::kSuccess) {
    return Report("no service");
  }
  Report("service at ", Hex{service.address}, " port ", uint32_t{service.port});
}

}  // namespace

void RegisterAchievements() {
  XamRegisterAchievements(kAchievements, sizeof kAchievements / sizeof *kAchievements);
}

// Callers may repeat this freely, since a bit for each id lets only the first call of a run reach
// the system. Ids start at 1, so `kFlagRaised`, 6, uses bit 6 and the title at index 5.
void Unlock(Achievement achievement) {
  static uint32_t unlocked = 0;
  const auto id = static_cast<uint32_t>(achievement);
  if (unlocked & 1 << id) return;
  unlocked |= 1 << id;
  kernel::XamUnlockAchievement(id);
  Report("unlocked ", kAchievements[id - 1].title);
}

void SignIn() {
  uint64_t id = 0;
  kernel::XamUserGetName(0, name, sizeof name);
  kernel::XamUserGetXUID(0, &id);
  Report("signed in as ", name, " id ", Hex{static_cast<uint32_t>(id)}, " state ",
         static_cast<uint32_t>(kernel::XamUserGetSigninState(0)), " nat ",
         static_cast<uint32_t>(kernel::XOnlineGetNatType()), " language ", kernel::XGetLanguage());
  listener = kernel::XamNotifyCreateListener(kernel::kNotifySystem | kernel::kNotifyOnline);
}

const char* SignedInName() { return name; }

void PollNotifications() {
  uint32_t id, parameter;
  // Drains all that is waiting, not one notification a tick; the filter of 0 accepts any id.
  while (listener && kernel::XNotifyGetNext(listener, 0, &id, &parameter)) {
    Report("notification ", Hex{id}, ' ', Hex{parameter});
    if (id == kernel::kNotificationConnectionChanged) LookUpService();
  }
}

}  // namespace sample

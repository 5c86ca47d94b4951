// Records and constants of the sign-in, notification, online-service and achievement calls.
#pragma once

#include "qor/kernel/abi/types.h"

namespace qor::kernel {

enum class SigninState : uint32_t { kNotSignedIn = 0, kSignedInLocally = 1, kSignedInOnline = 2 };

enum class NatType : uint32_t { kOpen = 1, kModerate = 2, kStrict = 3 };

// Room for the longest name and its terminating zero.
inline constexpr uint32_t kUserNameSize = 16;

// The areas that a listener can ask for.
inline constexpr uint32_t kNotifySystem = 1 << 0;
inline constexpr uint32_t kNotifyOnline = 1 << 1;

// The parameter has a bit for each player who is signed in.
inline constexpr uint32_t kNotificationSigninChanged = 0x0000000A;
inline constexpr uint32_t kNotificationConnectionChanged = 0x02000001;
inline constexpr uint32_t kConnectionEstablished = 0x001510F0;

// XMsgInProcessCall(kAppOnline, kMessageGetServiceInfo, service id, address of a ServiceInfo).
inline constexpr uint32_t kAppOnline = 0xFC;
inline constexpr uint32_t kMessageGetServiceInfo = 0x00058007;

struct ServiceInfo {
  Be<uint32_t> service_id;
  Be<uint32_t> address;
  Be<uint16_t> port;
  Be<uint16_t> padding;
};
static_assert(sizeof(ServiceInfo) == 12);

// The texts are UTF-8 and end with a zero; a null text is empty.
struct Achievement {
  Be<uint32_t> id;
  Be<int32_t> points;
  Ptr<const char> title;
  Ptr<const char> description;
  Ptr<const char> locked_description;
};
static_assert(sizeof(Achievement) == 20);

}  // namespace qor::kernel

// Makes the game believe that the player is signed in to an online service, which is our backend.
#include <mutex>
#include <set>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/kernel/abi/user.h"
#include "qor/kernel/guest_access.h"
#include "qor/kernel/marshal.h"
#include "qor/ppc/hook.h"
#include "varnok/guest/identity.h"
#include "varnok/online/net/endpoint.h"
#include "varnok/online/registry/registry_request.h"

namespace varnok {
namespace {

using namespace qor::kernel;

constexpr uint32_t kPlayer = 0;
// Marks an id as one of the online service.
constexpr uint64_t kOnlineIdPrefix = 0x0009000000000000;

// The listeners that have not been told of the connection yet.
class NewListeners {
 public:
  void Add(Handle listener) {
    std::lock_guard lock(mutex_);
    handles_.insert(listener);
  }

  bool Take(Handle listener) {
    std::lock_guard lock(mutex_);
    return handles_.erase(listener) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<Handle> handles_;
};

// Never destroyed: the game's threads outlive `main`.
NewListeners& g_new_listeners = *new NewListeners;

Result Stored(bool stored) { return stored ? Result::kSuccess : Result::kInvalidParameter; }

Result GetName(uint32_t, Ptr<char> name, uint32_t size) {
  return Stored(StoreText(name, size, PlayerName()));
}

Result GetId(uint32_t, Ptr<Be<uint64_t>> id) {
  return Stored(Store(id, kOnlineIdPrefix | OnlinePlayerId()));
}

uint16_t ServicePort(uint32_t service) {
  auto text = qor::GetNonEmptyEnv(fmt::format("VN_ONLINE_PORT_{:08X}", service));
  if (!text) text = qor::GetEnv("VN_ONLINE_PORT");
  return qor::ParseInteger<uint16_t>(text.value_or("")).value_or(0);
}

// The host is read anew each time, since joining a server can change it.
Result LookUpService(uint32_t, uint32_t, uint32_t service, Ptr<ServiceInfo> info) {
  const std::string host =
      qor::GetNonEmptyEnv("VN_ONLINE_HOST").value_or(FLAGS_vn_online_host.Get());
  const std::optional<uint32_t> address = ResolveHost(host);
  if (!address) {
    QOR_LOG_WARN("VN LIVE: the online host {} cannot be found", host);
    return Result::kNotFound;
  }
  const Endpoint backend{*address, ServicePort(service)};
  QOR_LOG_INFO("VN LIVE: service {:08X} is at {}", service, FormatAddress(backend));
  return Stored(Store(info, {service, backend.address, backend.port, 0}));
}

}  // namespace

QOR_DEFINE_IMPORT(XamUserGetSigninState) {
  if (ctx.r3.u32 != kPlayer) return QOR_RUNTIME_IMPORT(XamUserGetSigninState)(ctx, base);
  ctx.r3.u64 = ToRegister(SigninState::kSignedInOnline);
}

QOR_DEFINE_IMPORT(XamUserGetName) {
  if (ctx.r3.u32 == kPlayer && !PlayerName().empty()) return CallWithRegisters(ctx, GetName);
  QOR_RUNTIME_IMPORT(XamUserGetName)(ctx, base);
}

QOR_DEFINE_IMPORT(XamUserGetXUID) {
  if (ctx.r3.u32 == kPlayer && PlayerId() != 0) return CallWithRegisters(ctx, GetId);
  QOR_RUNTIME_IMPORT(XamUserGetXUID)(ctx, base);
}

QOR_DEFINE_IMPORT(XOnlineGetNatType) { ctx.r3.u64 = ToRegister(NatType::kOpen); }

QOR_DEFINE_IMPORT(XMsgInProcessCall) {
  const bool is_lookup = ctx.r3.u32 == kAppOnline && ctx.r4.u32 == kMessageGetServiceInfo;
  if (is_lookup) return CallWithRegisters(ctx, LookUpService);
  QOR_RUNTIME_IMPORT(XMsgInProcessCall)(ctx, base);
}

QOR_DEFINE_IMPORT(XamNotifyCreateListener) {
  QOR_RUNTIME_IMPORT(XamNotifyCreateListener)(ctx, base);
  if (ctx.r3.u32 != 0) g_new_listeners.Add(ctx.r3.u32);
}

QOR_DEFINE_IMPORT(XNotifyGetNext) {
  const Handle listener = ctx.r3.u32;
  const uint32_t wanted = ctx.r4.u32;
  const Ptr<Be<uint32_t>> id(ctx.r5.u32), parameter(ctx.r6.u32);
  QOR_RUNTIME_IMPORT(XNotifyGetNext)(ctx, base);
  const bool wants_connection = wanted == 0 || wanted == kNotificationConnectionChanged;
  if (ctx.r3.u32 != 0 || !id || !wants_connection || !g_new_listeners.Take(listener)) return;
  Store(id, kNotificationConnectionChanged);
  StoreIfWanted(parameter, kConnectionEstablished);
  ctx.r3.u64 = 1;
  QOR_LOG_INFO("VN LIVE: sent listener {:08X} the Xbox LIVE connection as established", listener);
}

// The runtime's own already refuses an object that the game has no reference to.
QOR_DEFINE_IMPORT(ObDereferenceObject) { QOR_RUNTIME_IMPORT(ObDereferenceObject)(ctx, base); }

}  // namespace varnok

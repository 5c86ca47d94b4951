// Puts the rules of socket_routes.h between the game and the runtime's sockets.
#include "qor/kernel/abi/network.h"
#include "qor/kernel/handles.h"
#include "qor/ppc/hook.h"
#include "qor/system/socket.h"
#include "varnok/guest/hooks/forward.h"
#include "varnok/guest/socket_routes.h"

namespace varnok {
namespace {

using namespace qor::kernel;
using qor::system::Socket;

void ForwardRouted(PPCContext& ctx, uint8_t* base, PPCFunc* function, ArgumentRegister address,
                   Endpoint (*route)(Endpoint)) {
  const auto record = Load(Ptr<const SocketAddress>((ctx.*address).u32));
  if (!record) return function(ctx, base);
  const Endpoint given{record->address, record->port};
  const Endpoint real = route(given);
  if (real == given) return function(ctx, base);
  ForwardWithRecord(ctx, base, function, address,
                    SocketAddress{record->family, real.port, real.address, {}});
}

// Noted before the send, which the answer could otherwise overtake.
Endpoint RouteAndNote(Endpoint destination) {
  destination = RouteSend(destination);
  NoteSentTo(destination);
  return destination;
}

void Send(PPCContext& ctx, uint8_t* base, PPCFunc* function, ArgumentRegister to) {
  if ((ctx.*to).u32 == 0) {
    const auto socket = Lookup<Socket>(ctx.r3.u32);
    if (const auto peer = socket ? socket->PeerEndpoint() : std::nullopt) {
      NoteSentTo({peer->address, peer->port});
    }
  }
  ForwardRouted(ctx, base, function, to, RouteAndNote);
}

bool FilterSource(qor::system::Endpoint& source) {
  Endpoint sender{source.address, source.port};
  const bool is_admitted = AdmitSender(sender);
  source = {sender.address, sender.port};
  return is_admitted;
}

// The socket applies the filter on its own thread too, which completes overlapped receives.
void Receive(PPCContext& ctx, uint8_t* base, PPCFunc* function) {
  if (const auto socket = Lookup<Socket>(ctx.r3.u32)) socket->SetSourceFilter(FilterSource);
  function(ctx, base);
}

}  // namespace

QOR_DEFINE_IMPORT(NetDll_bind) {
  ForwardRouted(ctx, base, QOR_RUNTIME_IMPORT(NetDll_bind), &PPCContext::r4, RouteBind);
}

QOR_DEFINE_IMPORT(NetDll_sendto) {
  Send(ctx, base, QOR_RUNTIME_IMPORT(NetDll_sendto), &PPCContext::r6);
}

QOR_DEFINE_IMPORT(NetDll_WSASendTo) {
  Send(ctx, base, QOR_RUNTIME_IMPORT(NetDll_WSASendTo), &PPCContext::r7);
}

QOR_DEFINE_IMPORT(NetDll_recvfrom) { Receive(ctx, base, QOR_RUNTIME_IMPORT(NetDll_recvfrom)); }

QOR_DEFINE_IMPORT(NetDll_WSARecvFrom) {
  Receive(ctx, base, QOR_RUNTIME_IMPORT(NetDll_WSARecvFrom));
}

}  // namespace varnok

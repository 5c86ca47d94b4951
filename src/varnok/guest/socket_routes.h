// Where the game's sockets really are and whom they listen to. Any thread.
#pragma once

#include <cstdint>

#include "qor/cvar/flag.h"
#include "varnok/online/net/endpoint.h"

QOR_DECLARE_BOOL(vn_net_only_from_server);

namespace varnok {

// Each turns an address as the game gives it into the one that the host uses.
Endpoint RouteBind(Endpoint local);
Endpoint RouteSend(Endpoint destination);

// Lets the answers of this host address in for the next 600 seconds.
void NoteSentTo(const Endpoint& destination);
// False for a datagram that the game must not see: on a client one from an address that it has not
// lately sent to, on a dedicated server one that does not come through the hosting service's
// tunnel. Otherwise `source` becomes the address that the game knows.
bool AdmitSender(Endpoint& source);

}  // namespace varnok

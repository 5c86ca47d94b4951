#pragma once

#include "varnok/online/comms/state/chat_state.h"

namespace varnok {

// A server's broadcast at the top centre of the window. It slides in, counts down and fades.
void DrawBroadcastBanner(const comms::Broadcast& broadcast);

}  // namespace varnok

#pragma once

#include "varnok/kit/rect.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {

// A server's broadcast at the top centre of the window. It slides in, counts down and fades.
void DrawBroadcastBanner(const comms::Broadcast& broadcast);
// What the banner covers at any moment of its showing, its shadow included, for the overlays beside
// it to keep out of.
kit::Rect BroadcastBannerArea(const comms::Broadcast& broadcast);

}  // namespace varnok

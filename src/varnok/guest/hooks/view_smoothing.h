#pragma once

namespace varnok {

// Takes the place in which the tick that has just ended left the vehicle camera.
void TickBlendAfterTick();

}  // namespace varnok

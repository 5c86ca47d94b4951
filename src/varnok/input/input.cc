#include "varnok/input/input.h"

namespace varnok {

void HudGlyphsTick(bool) {}
int FirstPersonView() { return -1; }

}  // namespace varnok

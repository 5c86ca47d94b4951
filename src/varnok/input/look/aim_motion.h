// The soldier drawn between the places that the last two ticks gave him, once a presented frame.
// Under the look mutex, on the guest thread that aims.
#pragma once

#include <cstdint>

namespace varnok {

// For the soldier in the aim routine's r3, which may be any object.
void MoveBetweenTicks(uint8_t* base, uint32_t soldier);

}  // namespace varnok

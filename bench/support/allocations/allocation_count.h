#pragma once

#include <cstdint>

namespace bench {

// How often the calling thread has used `new` so far. A program that calls this gets the counting
// operator in place of the standard one.
uint64_t AllocationCount();
// The largest block that the calling thread has asked `new` for since its last call of this.
uint64_t TakeLargestAllocation();

}  // namespace bench

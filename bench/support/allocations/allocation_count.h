#pragma once

#include <cstdint>

namespace bench {

// How often the calling thread has used `new` so far. A program that calls this gets the counting
// operator in place of the standard one.
uint64_t AllocationCount();

}  // namespace bench

#pragma once

// Words of guest physical memory. Addresses are integers that count words; outside guest memory a
// load gives 0 and a store does nothing. Words are in the guest's byte order; see endian_swap.h.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

Value LoadUint32FromSharedMemory(Context& ctx, Value address);

// With `replace_mask`, only its bits change, atomically, since other invocations may own the rest.
void StoreUint32ToSharedMemory(Context& ctx, Value value, Value address, Value replace_mask = {});

}  // namespace qor::graphics::spirv

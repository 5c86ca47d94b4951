#pragma once

#include "qor/kernel/guest_access.h"
#include "qor/ppc/guest_call.h"

namespace varnok {

using ArgumentRegister = decltype(PPCContext::r3) PPCContext::*;

// Makes the call with `record`, put on the guest's stack, in place of the one that `argument`
// points to. The guest's own record stays as it is.
template <typename Record>
void ForwardWithRecord(PPCContext& ctx, uint8_t* base, PPCFunc* function, ArgumentRegister argument,
                       const Record& record) {
  uint64_t result;
  {
    qor::ppc::GuestCallScope scope(ctx, base);
    const qor::kernel::Ptr<Record> copy(scope.ReserveStack(sizeof record));
    qor::kernel::Store(copy, record);
    (ctx.*argument).u64 = copy.address();
    function(ctx, base);
    result = ctx.r3.u64;
  }
  ctx.r3.u64 = result;
}

}  // namespace varnok

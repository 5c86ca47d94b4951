#pragma once

#include <array>
#include <cstdint>

#include "qor/ppc/context.h"
#include "qor/ppc/guest_memory.h"

namespace prismark {

// The registers with which a guest routine was called; its body does not keep them.
struct CallContext {
  explicit CallContext(const PPCContext& ctx)
      : arguments{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32,
                  ctx.r7.u32, ctx.r8.u32, ctx.r9.u32, ctx.r10.u32},
        float_argument(ctx.f1.f64),
        caller(static_cast<uint32_t>(ctx.lr)),
        stack_pointer(ctx.r1.u32) {}

  // The return address one frame further up, which the caller has saved below that frame. Valid
  // until the caller returns.
  uint32_t SecondCaller(const uint8_t* base) const {
    constexpr uint32_t kSavedLinkDistance = 8;
    const auto frame = qor::ppc::LoadGuest<uint32_t>(base, stack_pointer);
    if (frame < kSavedLinkDistance) return 0;
    return qor::ppc::LoadGuest<uint32_t>(base, frame - kSavedLinkDistance);
  }

  std::array<uint32_t, 8> arguments;
  double float_argument;
  uint32_t caller;
  uint32_t stack_pointer;
};

}  // namespace prismark

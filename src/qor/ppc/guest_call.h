#pragma once

#include <concepts>
#include <cstdint>
#include <iterator>

#include "qor/ppc/context.h"
#include "qor/ppc/func.h"

namespace qor::ppc {

// Where the arguments of a guest call travel, first to last.
inline constexpr GeneralRegister PPCContext::*kArgumentRegisters[] = {
    &PPCContext::r3, &PPCContext::r4, &PPCContext::r5, &PPCContext::r6,
    &PPCContext::r7, &PPCContext::r8, &PPCContext::r9, &PPCContext::r10,
};

// Lets a hook run guest routines without its own caller noticing. While the scope lives the context
// may be changed freely; its end restores every field and the host's floating-point control
// register. Changes to guest memory stay.
//
//   GuestCallScope scope(ctx, base);
//   ctx.f1.f64 = seconds;
//   const uint32_t moved = scope.Call(sub_82200FC8, camera);
class GuestCallScope {
 public:
  GuestCallScope(PPCContext& ctx, uint8_t* base) : saved_(ctx), ctx_(ctx), base_(base) {}
  ~GuestCallScope() { ctx_.Restore(saved_); }

  GuestCallScope(const GuestCallScope&) = delete;
  GuestCallScope& operator=(const GuestCallScope&) = delete;

  // Calls `function` with the arguments in r3 and up, and returns the low word of r3.
  template <std::integral... Arguments>
  requires(sizeof...(Arguments) <= 8) uint32_t Call(PPCFunc* function, Arguments... arguments) {
    [[maybe_unused]] auto next = std::begin(kArgumentRegisters);
    (((ctx_.**next++).u64 = static_cast<uint64_t>(arguments)), ...);
    function(ctx_, base_);
    return ctx_.r3.u32;
  }

  // Sets aside guest stack for arguments passed by address and returns its 16-byte aligned address.
  uint32_t ReserveStack(uint32_t size) {
    const uint32_t block = (ctx_.r1.u32 - kRedZone - size) & ~15u;
    ctx_.r1.u32 = block - kLinkageArea;
    return block;
  }

 private:
  // A leaf routine keeps registers this far below r1, and a callee may write this far above it.
  static constexpr uint32_t kRedZone = 0x120;
  static constexpr uint32_t kLinkageArea = 0x60;

  const PPCContext saved_;
  PPCContext& ctx_;
  uint8_t* const base_;
};

}  // namespace qor::ppc

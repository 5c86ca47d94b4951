#pragma once

#include <simde/x86/sse.h>

#include <cstdint>

namespace qor::platform {

// The calling thread's floating-point control and status register (MXCSR).
struct FPSCRPlatform {
  static constexpr uint32_t kRoundingShift = 13;
  static constexpr uint32_t kRoundingMask = 0x6000;
  // Flush-to-zero together with denormals-are-zero.
  static constexpr uint32_t kFlushMask = 0x8040;

  // The host's rounding field for each guest mode: nearest, toward zero, up, down.
  static constexpr uint64_t GuestToHost[4] = {0x0000, 0x6000, 0x4000, 0x2000};

  [[gnu::always_inline]] static uint32_t getcsr() { return simde_mm_getcsr(); }

  // The compiler does not know that arithmetic depends on this register. The barriers keep
  // operations on values in memory on their own side of the write.
  [[gnu::always_inline]] static void setcsr(uint32_t value) {
    asm volatile("" ::: "memory");
    simde_mm_setcsr(value);
    asm volatile("" ::: "memory");
  }
};

}  // namespace qor::platform

#pragma once

#include <simde/x86/sse2.h>

#include <cstdint>
#include <type_traits>

#include "qor/platform/fpscr.h"

// For the pieces that translated code is made of, which must never become calls.
#define QOR_PPC_INLINE [[gnu::always_inline]] inline

namespace qor::ppc {

// Writing a low-word view leaves the upper word as it was.
union GeneralRegister {
  uint64_t u64;
  int64_t s64;
  uint32_t u32;
  int32_t s32;
};

// Holds a double, also when its value is a single, or the integer that a conversion left.
union FloatRegister {
  uint64_t u64;
  int64_t s64;
  uint32_t u32;
  double f64;
};

// Holds its bytes in the reverse of their guest order: guest element i of n is lane n - 1 - i.
union alignas(16) VectorRegister {
  uint8_t u8[16];
  uint16_t u16[8];
  uint32_t u32[4];
  int32_t s32[4];
  float f32[4];

  QOR_PPC_INLINE simde__m128 ps() const { return simde_mm_load_ps(f32); }
  QOR_PPC_INLINE simde__m128i si() const {
    return simde_mm_load_si128(reinterpret_cast<const simde__m128i*>(u8));
  }
  QOR_PPC_INLINE void set(simde__m128 value) { simde_mm_store_ps(f32, value); }
  QOR_PPC_INLINE void set(simde__m128i value) {
    simde_mm_store_si128(reinterpret_cast<simde__m128i*>(u8), value);
  }
};

// Every flag is 0 or 1.
struct XERRegister {
  uint8_t so;
  uint8_t ov;
  uint8_t ca;
};

// One field of the condition register. Every flag is 0 or 1.
struct CRRegister {
  uint8_t lt;
  uint8_t gt;
  uint8_t eq;
  uint8_t so;

  template <typename T>
  QOR_PPC_INLINE void compare(T a, T b, const XERRegister& xer) {
    lt = a < b;
    gt = a > b;
    eq = a == b;
    so = xer.so;
  }

  // `so` tells that the operands are unordered.
  QOR_PPC_INLINE void compare(double a, double b) {
    lt = a < b;
    gt = a > b;
    eq = a == b;
    so = __builtin_isunordered(a, b);
  }

  // Sums up a vector compare of 32-bit lanes: `lt` when all are set, `eq` when none is.
  QOR_PPC_INLINE void setFromMask(simde__m128 mask) { summarize(simde_mm_movemask_ps(mask), 0xF); }
  // The same for lanes of any width.
  QOR_PPC_INLINE void setFromByteMask(simde__m128i mask) {
    summarize(simde_mm_movemask_epi8(mask), 0xFFFF);
  }

  // The field as the guest sees it: `lt` in bit 3 down to `so` in bit 0.
  QOR_PPC_INLINE uint32_t bits() const { return lt << 3 | gt << 2 | eq << 1 | so; }
  QOR_PPC_INLINE void setFromBits(uint32_t bits) {
    lt = bits >> 3 & 1;
    gt = bits >> 2 & 1;
    eq = bits >> 1 & 1;
    so = bits & 1;
  }

 private:
  QOR_PPC_INLINE void summarize(int set_lanes, int all_lanes) {
    lt = set_lanes == all_lanes;
    gt = 0;
    eq = set_lanes == 0;
    so = 0;
  }
};

// The image of the host's floating-point control register. Translated code tests only the image,
// so the two must be equal whenever it runs. Scalar arithmetic runs with flush mode off, vector
// arithmetic with it on.
struct FPSCRRegister {
  using Platform = platform::FPSCRPlatform;

  // The guest's rounding mode for each value of the host's rounding field.
  static constexpr uint64_t HostToGuest[4] = {0, 3, 2, 1};

  uint32_t csr;

  QOR_PPC_INLINE static uint32_t getcsr() { return Platform::getcsr(); }
  QOR_PPC_INLINE static void setcsr(uint32_t value) { Platform::setcsr(value); }

  // Refreshes the image and returns the guest's status register, which is just its rounding mode.
  QOR_PPC_INLINE uint32_t loadFromHost() {
    csr = getcsr();
    return static_cast<uint32_t>(HostToGuest[csr >> Platform::kRoundingShift & 3]);
  }

  // Takes the rounding mode from a guest status value and ignores the rest.
  QOR_PPC_INLINE void storeFromGuest(uint32_t value) {
    csr =
        (csr & ~Platform::kRoundingMask) | static_cast<uint32_t>(Platform::GuestToHost[value & 3]);
    setcsr(csr);
  }

  QOR_PPC_INLINE void enableFlushMode() {
    if ((csr & Platform::kFlushMask) != Platform::kFlushMask) [[unlikely]] {
      enableFlushModeUnconditional();
    }
  }
  QOR_PPC_INLINE void disableFlushMode() {
    if ((csr & Platform::kFlushMask) != 0) [[unlikely]] {
      disableFlushModeUnconditional();
    }
  }
  QOR_PPC_INLINE void enableFlushModeUnconditional() { setcsr(csr |= Platform::kFlushMask); }
  QOR_PPC_INLINE void disableFlushModeUnconditional() { setcsr(csr &= ~Platform::kFlushMask); }
};

}  // namespace qor::ppc

// The processor state of one guest thread, touched only by the host thread that runs it. Whoever
// creates one (`PPCContext ctx{};`) calls `ctx.fpscr.loadFromHost()` on that thread before use.
struct alignas(64) PPCContext {
  // The first argument and the result of a guest call.
  qor::ppc::GeneralRegister r3;
  qor::ppc::GeneralRegister r0;
  // The guest's stack pointer.
  qor::ppc::GeneralRegister r1;
  qor::ppc::GeneralRegister r2, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18,
      r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  // The guest's return address. It never decides where a translated function returns to.
  uint64_t lr;
  uint64_t ctr;
  qor::ppc::XERRegister xer;
  // The bytes that the last load-and-reserve read, in the order of guest memory.
  qor::ppc::GeneralRegister reservation;
  uint32_t msr;
  qor::ppc::CRRegister cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  qor::ppc::FPSCRRegister fpscr;
  uint8_t reserved;
  // The target of the last indirect branch that the function table could not answer.
  uint32_t last_indirect_target;
  qor::ppc::FloatRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16,
      f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  qor::ppc::VectorRegister v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15,
      v16, v17, v18, v19, v20, v21, v22, v23, v24, v25, v26, v27, v28, v29, v30, v31, v32, v33, v34,
      v35, v36, v37, v38, v39, v40, v41, v42, v43, v44, v45, v46, v47, v48, v49, v50, v51, v52, v53,
      v54, v55, v56, v57, v58, v59, v60, v61, v62, v63, v64, v65, v66, v67, v68, v69, v70, v71, v72,
      v73, v74, v75, v76, v77, v78, v79, v80, v81, v82, v83, v84, v85, v86, v87, v88, v89, v90, v91,
      v92, v93, v94, v95, v96, v97, v98, v99, v100, v101, v102, v103, v104, v105, v106, v107, v108,
      v109, v110, v111, v112, v113, v114, v115, v116, v117, v118, v119, v120, v121, v122, v123,
      v124, v125, v126, v127;

  // Replaces every field by those of `saved` and brings the host's control register into line.
  void Restore(const PPCContext& saved) {
    *this = saved;
    fpscr.setcsr(fpscr.csr);
  }
};

static_assert(std::is_trivially_copyable_v<PPCContext> && std::is_standard_layout_v<PPCContext>);

#pragma once

// The integer, floating-point and memory operations of translated code that take more than one
// plain expression. General registers are passed whole; carries come from their low words.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "qor/base/byte_order.h"
#include "qor/ppc/context.h"

namespace qor::ppc {

template <typename T>
QOR_PPC_INLINE T Load(const uint8_t* base, uint32_t address) {
  return LoadBE<T>(base + address);
}

template <typename T>
QOR_PPC_INLINE void Store(uint8_t* base, uint32_t address, T value) {
  StoreBE<T>(base + address, value);
}

// Zeroes the cache block that holds `address`.
template <uint32_t kBlockSize>
QOR_PPC_INLINE void ZeroBlock(uint8_t* base, uint32_t address) {
  auto* block = reinterpret_cast<simde__m128i*>(base + (address & ~(kBlockSize - 1)));
#pragma GCC unroll 8
  for (uint32_t i = 0; i < kBlockSize / 16; ++i) {
    simde_mm_store_si128(block + i, simde_mm_setzero_si128());
  }
}

// Keeps a guest loop that waits for another thread reading memory.
QOR_PPC_INLINE void CompilerBarrier() { asm volatile("" ::: "memory"); }

// `whole` with its low word replaced. Registers are always written whole: a narrow store followed
// by a wide load stalls the host and keeps the compiler from holding the register in one of its
// own.
QOR_PPC_INLINE uint64_t WithLowWord(uint64_t whole, uint32_t low) {
  return (whole & 0xFFFFFFFF00000000) | low;
}

template <typename T>
QOR_PPC_INLINE T LoadAndReserve(PPCContext& ctx, const uint8_t* base, uint32_t address) {
  const T bytes = __atomic_load_n(reinterpret_cast<const T*>(base + address), __ATOMIC_RELAXED);
  ctx.reservation.u64 = sizeof(T) == 8 ? bytes : WithLowWord(ctx.reservation.u64, uint32_t(bytes));
  return ByteSwap(bytes);
}

// Stores when memory still holds the reserved bytes, and reports that in CR0.
template <typename T>
QOR_PPC_INLINE void StoreConditional(PPCContext& ctx, uint8_t* base, uint32_t address, T value) {
  T expected = static_cast<T>(ctx.reservation.u64);
  ctx.cr0.lt = 0;
  ctx.cr0.gt = 0;
  ctx.cr0.eq =
      __atomic_compare_exchange_n(reinterpret_cast<T*>(base + address), &expected, ByteSwap(value),
                                  /*weak=*/false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  ctx.cr0.so = ctx.xer.so;
}

// The flags of `kFlags` (lt in bit 0 up to so in bit 3) of `field.compare`, for where the others
// are replaced before anything reads them.
template <typename T, uint32_t kFlags>
QOR_PPC_INLINE void CompareFlags(CRRegister& field, T a, T b, const XERRegister& xer) {
  if constexpr ((kFlags & 1) != 0) field.lt = a < b;
  if constexpr ((kFlags & 2) != 0) field.gt = a > b;
  if constexpr ((kFlags & 4) != 0) field.eq = a == b;
  if constexpr ((kFlags & 8) != 0) field.so = xer.so;
}

// Every carrying and extended addition or subtraction is this sum of suitable operands.
QOR_PPC_INLINE uint64_t AddCarrying(XERRegister& xer, uint64_t a, uint64_t b, uint8_t carry) {
  xer.ca = static_cast<uint8_t>((uint64_t{uint32_t(a)} + uint32_t(b) + carry) >> 32);
  return a + b + carry;
}

// Yields 0 where the quotient is undefined, and zero-extends a word.
template <typename T>
QOR_PPC_INLINE uint64_t Divide(T dividend, T divisor) {
  if (divisor == 0) return 0;
  if constexpr (std::is_signed_v<T>) {
    if (divisor == -1 && dividend == std::numeric_limits<T>::min()) return 0;
  }
  return static_cast<std::make_unsigned_t<T>>(dividend / divisor);
}

// The rotated low word in both halves, for masks that wrap around the word.
QOR_PPC_INLINE uint64_t RotateWordIntoBothHalves(uint64_t value, uint64_t amount) {
  const uint64_t word = std::rotl(uint32_t(value), static_cast<int>(amount & 31));
  return word << 32 | word;
}

// A shift amount has one bit more than the width needs; with that bit set everything shifts out.
template <std::unsigned_integral T>
QOR_PPC_INLINE T ShiftLeft(T value, uint64_t amount) {
  constexpr unsigned kWidth = sizeof(T) * 8;
  return (amount & kWidth) ? 0 : value << (amount & (kWidth - 1));
}

template <std::unsigned_integral T>
QOR_PPC_INLINE T ShiftRight(T value, uint64_t amount) {
  constexpr unsigned kWidth = sizeof(T) * 8;
  return (amount & kWidth) ? 0 : value >> (amount & (kWidth - 1));
}

// Sets the carry when a negative value loses a one bit.
template <std::signed_integral T>
QOR_PPC_INLINE int64_t ShiftRightAlgebraic(XERRegister& xer, T value, uint64_t amount) {
  using Unsigned = std::make_unsigned_t<T>;
  constexpr unsigned kWidth = sizeof(T) * 8;
  const Unsigned lost = Unsigned(value) & ~ShiftLeft(~Unsigned{0}, amount);
  xer.ca = (value < 0) & (lost != 0);
  return value >> ((amount & kWidth) ? kWidth - 1 : amount & (kWidth - 1));
}

QOR_PPC_INLINE uint32_t PackConditionRegister(const PPCContext& ctx) {
  return ctx.cr0.bits() << 28 | ctx.cr1.bits() << 24 | ctx.cr2.bits() << 20 | ctx.cr3.bits() << 16 |
         ctx.cr4.bits() << 12 | ctx.cr5.bits() << 8 | ctx.cr6.bits() << 4 | ctx.cr7.bits();
}

QOR_PPC_INLINE uint32_t PackXer(const XERRegister& xer) {
  return uint32_t{xer.so} << 31 | uint32_t{xer.ov} << 30 | uint32_t{xer.ca} << 29;
}

QOR_PPC_INLINE void UnpackXer(XERRegister& xer, uint32_t value) {
  xer.so = value >> 31 & 1;
  xer.ov = value >> 30 & 1;
  xer.ca = value >> 29 & 1;
}

QOR_PPC_INLINE uint64_t ToBits(double value) { return std::bit_cast<uint64_t>(value); }
QOR_PPC_INLINE double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }
// The host compiler's vectorizer takes a narrowing followed by a widening for no operation when it
// joins the stores of two of them, as translated code does for neighbouring registers. The empty
// statement keeps the narrowing.
QOR_PPC_INLINE double RoundToSingle(double value) {
  float single = static_cast<float>(value);
  asm("" : "+x"(single));
  return single;
}

QOR_PPC_INLINE bool IsSingle(double value) { return value == static_cast<float>(value); }

// The fused multiply-add, rounded to single. The product of two singles is exact as a double, so
// for them a separate sum rounds just as `fma` does and saves its call.
QOR_PPC_INLINE double MultiplyAddSingle(double a, double c, double b) {
  if (IsSingle(a) && IsSingle(c)) [[likely]] {
    return RoundToSingle(a * c + b);
  }
  return RoundToSingle(fma(a, c, b));
}

enum class Rounding { kTruncate, kCurrentMode };

// The host's conversions yield the most negative integer for everything out of range, which is
// the guest's answer only below the range.
template <Rounding kRounding>
QOR_PPC_INLINE uint64_t ConvertToWord(double value) {
  if (std::isnan(value)) return 0x80000000;
  if (value >= 2147483647.0) return 0x7FFFFFFF;
  const simde__m128d operand = simde_mm_load_sd(&value);
  return static_cast<int64_t>(kRounding == Rounding::kTruncate ? simde_mm_cvttsd_si32(operand)
                                                               : simde_mm_cvtsd_si32(operand));
}

template <Rounding kRounding>
QOR_PPC_INLINE uint64_t ConvertToDoubleword(double value) {
  if (std::isnan(value)) return 0x8000000000000000;
  if (value >= 0x1p63) return 0x7FFFFFFFFFFFFFFF;
  const simde__m128d operand = simde_mm_load_sd(&value);
  return kRounding == Rounding::kTruncate ? simde_mm_cvttsd_si64(operand)
                                          : simde_mm_cvtsd_si64(operand);
}

}  // namespace qor::ppc

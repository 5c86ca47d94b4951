#pragma once

// The vector operations of translated code that SSE4.1 has no single instruction for. All values
// are in register order: guest element i of n is host lane n - 1 - i.

#include <simde/x86/avx2.h>

#include <cmath>
#include <cstdint>

#include "qor/ppc/context.h"

namespace qor::ppc {

QOR_PPC_INLINE simde__m128 SplatFloatBits(uint32_t bits) {
  return simde_mm_castsi128_ps(simde_mm_set1_epi32(static_cast<int32_t>(bits)));
}

QOR_PPC_INLINE simde__m128 Negate(simde__m128 x) {
  return simde_mm_xor_ps(x, SplatFloatBits(0x80000000));
}

QOR_PPC_INLINE simde__m128i Complement(simde__m128i x) {
  return simde_mm_xor_si128(x, simde_mm_set1_epi32(-1));
}

// Each byte of `c` picks one of the 32 bytes of `a` followed by `b`.
QOR_PPC_INLINE simde__m128i simde_mm_perm_epi8_(simde__m128i a, simde__m128i b, simde__m128i c) {
  const simde__m128i index = simde_mm_andnot_si128(c, simde_mm_set1_epi8(0x0F));
  return simde_mm_blendv_epi8(simde_mm_shuffle_epi8(a, index), simde_mm_shuffle_epi8(b, index),
                              simde_mm_slli_epi32(c, 3));
}

// Shifts the whole of `a` right by the low three bits of `b`.
QOR_PPC_INLINE simde__m128i simde_mm_vsr(simde__m128i a, simde__m128i b) {
  const simde__m128i count = simde_mm_and_si128(b, simde_mm_set1_epi64x(7));
  const simde__m128i halves = simde_mm_srl_epi64(a, count);
  const simde__m128i middle = simde_mm_srl_epi64(simde_mm_srli_si128(a, 4), count);
  return simde_mm_blend_epi16(halves, simde_mm_slli_si128(middle, 4), 0x0C);
}

// Truncates to signed words with saturation; a NaN gives 0.
QOR_PPC_INLINE simde__m128i simde_mm_vctsxs(simde__m128 x) {
  const simde__m128i nan = simde_mm_castps_si128(simde_mm_cmpunord_ps(x, x));
  const simde__m128i truncated = simde_mm_cvttps_epi32(x);
  const simde__m128i overflowed = simde_mm_andnot_si128(
      simde_mm_castps_si128(x), simde_mm_cmpeq_epi32(truncated, simde_mm_set1_epi32(INT32_MIN)));
  const simde__m128 saturated =
      simde_mm_blendv_ps(simde_mm_castsi128_ps(truncated), SplatFloatBits(0x7FFFFFFF),
                         simde_mm_castsi128_ps(overflowed));
  return simde_mm_andnot_si128(nan, simde_mm_castps_si128(saturated));
}

// Truncates to unsigned words with saturation; a NaN gives 0.
QOR_PPC_INLINE simde__m128i simde_mm_vctuxs(simde__m128 x) {
  const simde__m128 two_31 = simde_mm_set1_ps(0x1p31f);
  const simde__m128 two_32 = simde_mm_set1_ps(0x1p32f);
  const simde__m128i too_big = simde_mm_castps_si128(simde_mm_cmpge_ps(x, two_32));
  // The maximum yields its second operand for a NaN, so this also clears those lanes.
  const simde__m128 clamped = simde_mm_min_ps(simde_mm_max_ps(x, simde_mm_setzero_ps()), two_32);
  const simde__m128 high = simde_mm_cmpge_ps(clamped, two_31);
  const simde__m128i low_bits =
      simde_mm_cvttps_epi32(simde_mm_sub_ps(clamped, simde_mm_and_ps(high, two_31)));
  const simde__m128i top_bit =
      simde_mm_and_si128(simde_mm_castps_si128(high), simde_mm_set1_epi32(INT32_MIN));
  return simde_mm_or_si128(simde_mm_or_si128(low_bits, top_bit), too_big);
}

// Converts unsigned words. Those from 2^31 up are rounded to nearest even by integer arithmetic.
QOR_PPC_INLINE simde__m128 simde_mm_cvtepu32_ps_(simde__m128i v) {
  const simde__m128i odd = simde_mm_and_si128(simde_mm_srli_epi32(v, 8), simde_mm_set1_epi32(1));
  const simde__m128i rounded =
      simde_mm_add_epi32(simde_mm_add_epi32(v, odd), simde_mm_set1_epi32(0x7F));
  const simde__m128i large =
      simde_mm_add_epi32(simde_mm_srai_epi32(rounded, 8), simde_mm_set1_epi32(0x4F800000));
  return simde_mm_blendv_ps(simde_mm_cvtepi32_ps(v), simde_mm_castsi128_ps(large),
                            simde_mm_castsi128_ps(v));
}

QOR_PPC_INLINE simde__m128i simde_mm_adds_epu32(simde__m128i a, simde__m128i b) {
  return simde_mm_add_epi32(a, simde_mm_min_epu32(b, Complement(a)));
}

QOR_PPC_INLINE simde__m128i simde_mm_avg_epi8(simde__m128i a, simde__m128i b) {
  const simde__m128i sign = simde_mm_set1_epi8(INT8_MIN);
  return simde_mm_xor_si128(
      simde_mm_avg_epu8(simde_mm_xor_si128(a, sign), simde_mm_xor_si128(b, sign)), sign);
}

QOR_PPC_INLINE simde__m128i simde_mm_avg_epi16(simde__m128i a, simde__m128i b) {
  const simde__m128i sign = simde_mm_set1_epi16(INT16_MIN);
  return simde_mm_xor_si128(
      simde_mm_avg_epu16(simde_mm_xor_si128(a, sign), simde_mm_xor_si128(b, sign)), sign);
}

QOR_PPC_INLINE simde__m128i simde_mm_cmpgt_epu16(simde__m128i a, simde__m128i b) {
  const simde__m128i sign = simde_mm_set1_epi16(INT16_MIN);
  return simde_mm_cmpgt_epi16(simde_mm_xor_si128(a, sign), simde_mm_xor_si128(b, sign));
}

QOR_PPC_INLINE simde__m128i simde_mm_sllv_epi16(simde__m128i a, simde__m128i c) {
  const simde__m128i zero = simde_mm_setzero_si128();
  const simde__m128i mask = simde_mm_set1_epi32(0xFFFF);
  const simde__m128i low =
      simde_mm_sllv_epi32(simde_mm_unpacklo_epi16(a, zero), simde_mm_unpacklo_epi16(c, zero));
  const simde__m128i high =
      simde_mm_sllv_epi32(simde_mm_unpackhi_epi16(a, zero), simde_mm_unpackhi_epi16(c, zero));
  return simde_mm_packus_epi32(simde_mm_and_si128(low, mask), simde_mm_and_si128(high, mask));
}

QOR_PPC_INLINE simde__m128i simde_mm_sllv_epi8(simde__m128i a, simde__m128i c) {
  const simde__m128i zero = simde_mm_setzero_si128();
  const simde__m128i mask = simde_mm_set1_epi16(0xFF);
  const simde__m128i low =
      simde_mm_sllv_epi16(simde_mm_unpacklo_epi8(a, zero), simde_mm_unpacklo_epi8(c, zero));
  const simde__m128i high =
      simde_mm_sllv_epi16(simde_mm_unpackhi_epi8(a, zero), simde_mm_unpackhi_epi8(c, zero));
  return simde_mm_packus_epi16(simde_mm_and_si128(low, mask), simde_mm_and_si128(high, mask));
}

// The immediates of the host's packed rounding, with the inexact exception suppressed.
enum class Direction { kNearest = 0x8, kDown = 0x9, kUp = 0xA, kTowardZero = 0xB };

template <Direction kDirection>
QOR_PPC_INLINE simde__m128 RoundToIntegral(simde__m128 x) {
  return simde_mm_round_ps(x, static_cast<int>(kDirection));
}

// 2^x, as the power of the integral part times a polynomial of the fraction.
QOR_PPC_INLINE simde__m128 EstimateExp2(simde__m128 x) {
  const simde__m128 integral = RoundToIntegral<Direction::kDown>(x);
  const simde__m128 fraction = simde_mm_sub_ps(x, integral);
  simde__m128 polynomial = SplatFloatBits(0x3AF61905);
  constexpr uint32_t kCoefficients[] = {0x3C134806, 0x3D64AA23, 0x3E75EAD4, 0x3F31727B, 0x3F800000};
#pragma GCC unroll 5
  for (const uint32_t coefficient : kCoefficients) {
    polynomial =
        simde_mm_add_ps(simde_mm_mul_ps(polynomial, fraction), SplatFloatBits(coefficient));
  }
  const simde__m128i power = simde_mm_add_epi32(
      simde_mm_slli_epi32(simde_mm_cvttps_epi32(integral), 23), simde_mm_set1_epi32(0x3F800000));
  return simde_mm_mul_ps(simde_mm_castsi128_ps(power), polynomial);
}

QOR_PPC_INLINE simde__m128 EstimateLog2(const VectorRegister& x) {
  return simde_mm_setr_ps(log2f(x.f32[0]), log2f(x.f32[1]), log2f(x.f32[2]), log2f(x.f32[3]));
}

// Bit 31 of a lane tells that `x` is above `bound`, bit 30 that it is below its negation.
QOR_PPC_INLINE simde__m128 CompareBounds(simde__m128 x, simde__m128 bound) {
  const simde__m128 above = simde_mm_cmpgt_ps(x, bound);
  const simde__m128 below = simde_mm_cmpgt_ps(Negate(bound), x);
  return simde_mm_or_ps(simde_mm_and_ps(above, SplatFloatBits(0x80000000)),
                        simde_mm_and_ps(below, SplatFloatBits(0x40000000)));
}

// The last two halfwords as x and y, each added to the bits of 3.0, with z = 0 and w = 1.
QOR_PPC_INLINE simde__m128i UnpackNormalizedShorts(simde__m128i packed) {
  const simde__m128i shorts = simde_mm_slli_si128(simde_mm_cvtepi16_epi32(packed), 8);
  return simde_mm_add_epi32(shorts, simde_mm_set_epi32(0x40400000, 0x40400000, 0, 0x3F800000));
}

// The last four halfwords as half-precision values without denormals, infinities or NaNs.
QOR_PPC_INLINE simde__m128i UnpackHalves(simde__m128i packed) {
  const simde__m128i halves = simde_mm_cvtepi16_epi32(packed);
  const simde__m128i sign = simde_mm_and_si128(halves, simde_mm_set1_epi32(INT32_MIN));
  const simde__m128i tiny = simde_mm_cmpeq_epi32(
      simde_mm_and_si128(halves, simde_mm_set1_epi32(0x7C00)), simde_mm_setzero_si128());
  const simde__m128i magnitude = simde_mm_add_epi32(
      simde_mm_slli_epi32(simde_mm_and_si128(halves, simde_mm_set1_epi32(0x7FFF)), 13),
      simde_mm_set1_epi32(0x38000000));
  return simde_mm_or_si128(sign, simde_mm_andnot_si128(tiny, magnitude));
}

}  // namespace qor::ppc

#pragma once

// The rarer integer vector operations of translated code, written lane by lane.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "qor/ppc/context.h"

namespace qor::ppc {

template <typename T>
using Lanes = std::array<T, 16 / sizeof(T)>;

template <typename T>
QOR_PPC_INLINE Lanes<T> ToLanes(const VectorRegister& vector) {
  return std::bit_cast<Lanes<T>>(vector);
}

template <typename Result, typename LaneAt>
QOR_PPC_INLINE simde__m128i BuildLanes(LaneAt lane_at) {
  Lanes<Result> lanes;
  for (size_t i = 0; i < lanes.size(); ++i) lanes[i] = static_cast<Result>(lane_at(i));
  return std::bit_cast<simde__m128i>(lanes);
}

template <typename T>
QOR_PPC_INLINE T Saturate(int64_t value) {
  return static_cast<T>(
      std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Applies `operation` to each pair of lanes, widened to 64 bits, and truncates its result.
template <typename T, typename Operation>
QOR_PPC_INLINE simde__m128i MapLanes(const VectorRegister& a, const VectorRegister& b,
                                     Operation operation) {
  return BuildLanes<T>(
      [&](size_t i) { return operation(int64_t{ToLanes<T>(a)[i]}, int64_t{ToLanes<T>(b)[i]}); });
}

// Logical or arithmetic, as T is unsigned or signed.
template <typename T>
QOR_PPC_INLINE simde__m128i ShiftLanesRight(const VectorRegister& a, const VectorRegister& b) {
  return MapLanes<T>(a, b, [](int64_t x, int64_t n) { return x >> (n & (sizeof(T) * 8 - 1)); });
}

template <typename T>
QOR_PPC_INLINE simde__m128i RotateLanes(const VectorRegister& a, const VectorRegister& b) {
  return MapLanes<T>(a, b, [](int64_t x, int64_t n) { return std::rotl(T(x), int(n & 31)); });
}

// The lanes of `a` and then of `b`, each cut to half its width.
template <typename Wide, typename Narrow, bool kSaturate>
QOR_PPC_INLINE simde__m128i PackLanes(const VectorRegister& a, const VectorRegister& b) {
  constexpr size_t kCount = 16 / sizeof(Wide);
  return BuildLanes<Narrow>([&](size_t i) {
    const Wide value = ToLanes<Wide>(i < kCount ? b : a)[i % kCount];
    return kSaturate ? Saturate<Narrow>(value) : static_cast<Narrow>(value);
  });
}

// The values are the host lane, within each pair, of the guest's odd and even elements.
enum class Elements { kOdd = 0, kEven = 1 };

template <typename Narrow, typename Wide, Elements kElements>
QOR_PPC_INLINE simde__m128i MultiplyWidening(const VectorRegister& a, const VectorRegister& b) {
  return BuildLanes<Wide>([&](size_t i) {
    const size_t lane = 2 * i + static_cast<size_t>(kElements);
    return int64_t{ToLanes<Narrow>(a)[lane]} * ToLanes<Narrow>(b)[lane];
  });
}

// Each word of `c` plus the products of the lanes of `a` and `b` within that word.
template <typename A, typename B>
QOR_PPC_INLINE simde__m128i MultiplySum(const VectorRegister& a, const VectorRegister& b,
                                        const VectorRegister& c) {
  constexpr size_t kPerWord = 4 / sizeof(A);
  return BuildLanes<uint32_t>([&](size_t word) {
    int64_t sum = c.u32[word];
    for (size_t i = word * kPerWord; i < (word + 1) * kPerWord; ++i) {
      sum += int64_t{ToLanes<A>(a)[i]} * ToLanes<B>(b)[i];
    }
    return sum;
  });
}

// Widens four 1:5:5:5 pixels, from `first_lane` on, to a byte for each channel.
QOR_PPC_INLINE simde__m128i UnpackPixels(const VectorRegister& packed, size_t first_lane) {
  return BuildLanes<uint32_t>([&](size_t i) {
    const uint32_t pixel = packed.u16[first_lane + i];
    return (pixel >> 15) * 0xFF000000 | (pixel & 0x7C00) << 6 | (pixel & 0x3E0) << 3 | (pixel & 31);
  });
}

// The whole register as one number.
QOR_PPC_INLINE __uint128_t ToQuadword(const VectorRegister& vector) {
  return std::bit_cast<__uint128_t>(vector);
}

QOR_PPC_INLINE simde__m128i FromQuadword(__uint128_t value) {
  return std::bit_cast<simde__m128i>(value);
}

}  // namespace qor::ppc

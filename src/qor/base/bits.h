// Bit fields, bit scans and alignment. Bit 0 is the least significant.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>

namespace qor {

// The `count` bits of `value` from bit `first` up.
template <std::unsigned_integral T>
constexpr T Bits(T value, unsigned first, unsigned count) {
  value >>= first;
  return count < sizeof(T) * 8 ? value & ((T{1} << count) - 1) : value;
}

// The low `count` bits (at least one) as a two's-complement number.
constexpr int32_t SignExtend(uint32_t value, unsigned count) {
  return static_cast<int32_t>(value << (32 - count)) >> (32 - count);
}

template <std::integral T>
constexpr T DivRoundUp(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor > 0);
}

// The alignment need not be a power of two.
template <std::integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  return DivRoundUp(value, alignment) * alignment;
}

template <std::integral T>
constexpr T AlignDown(T value, std::type_identity_t<T> alignment) {
  return value - value % alignment;
}

// Whether `size` bytes at `offset` end at or before `limit`, with no sum that could wrap.
constexpr bool RangeFits(uint64_t offset, uint64_t size, uint64_t limit) {
  return offset <= limit && size <= limit - offset;
}

template <std::unsigned_integral T>
constexpr uint32_t lzcnt(T value) {
  return std::countl_zero(value);
}

// Gives the index of the lowest set bit; false for 0.
template <std::unsigned_integral T>
constexpr bool bit_scan_forward(T value, uint32_t* index) {
  *index = std::countr_zero(value);
  return value != 0;
}

// Whether a bitmap of 64-bit words, bit n in word n / 64, has any bit set from `first` up to before
// `end`. Words whole are tested at once, so that long ranges cost little.
constexpr bool AnyBitSet(std::span<const uint64_t> bitmap, uint32_t first, uint32_t end) {
  while (first < end) {
    const uint32_t word_end = std::min(end, (first / 64 + 1) * 64);
    const uint32_t count = word_end - first;
    const uint64_t mask = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << first % 64;
    if ((bitmap[first / 64] & mask) != 0) return true;
    first = word_end;
  }
  return false;
}

// The indexes of a mask's set bits, lowest first: `for (uint32_t slot : SetBits(mask))`.
class SetBits {
 public:
  constexpr explicit SetBits(uint64_t mask) : mask_(mask) {}
  constexpr SetBits begin() const { return *this; }
  constexpr SetBits end() const { return SetBits(0); }
  constexpr uint32_t operator*() const { return std::countr_zero(mask_); }
  constexpr void operator++() { mask_ &= mask_ - 1; }
  constexpr bool operator==(const SetBits&) const = default;

 private:
  uint64_t mask_;
};

}  // namespace qor

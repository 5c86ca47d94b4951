/*
 * Emits the byte swaps as shifts and masks, and reduces the wider modes to a reordering of words
 * followed by a 32-bit swap.
 */
#include "qor/graphics/spirv/endian_swap.h"

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/spirv/branching.h"

namespace qor::graphics::spirv {

Value EndianSwap32Uint(Value value, Value endian) {
  using enum xenos::Endian;
  constexpr uint32_t kEvenBytes = 0x00FF00FF;
  // Reversing a word is both of the other swaps.
  const Value reverses = endian == kSwapBytesIn32;
  const auto swap_bytes = [&] { return ((value >> 8) & kEvenBytes) | ((value & kEvenBytes) << 8); };
  value = IfElse(endian == kSwapBytesIn16 || reverses, swap_bytes, value, kMayFlatten);
  const auto swap_halves = [&] { return InsertBits(value >> 16, value, 16, 16); };
  // For kSwapBytesIn32, 0xAABBCCDD has become 0xBBAADDCC by now and ends as 0xDDCCBBAA.
  return IfElse(reverses || endian == kSwapHalvesIn32, swap_halves, value, kMayFlatten);
}

Value EndianSwap128Uint4(Value value, Value endian) {
  using enum xenos::Endian128;
  const Value in_64 = endian == kSwapBytesIn64;
  const Value in_128 = endian == kSwapBytesIn128;
  value = Select(in_64, value.Swizzle({1, 0, 3, 2}), value);
  value = Select(in_128, value.Swizzle({3, 2, 1, 0}), value);
  // Both wide modes now need only the bytes of each word reversed. Other modes pass through, which
  // relies on the two enums sharing their codes.
  return EndianSwap32Uint(value, Select(in_64 || in_128, kSwapBytesIn32, endian));
}

}  // namespace qor::graphics::spirv

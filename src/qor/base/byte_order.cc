/*
 * Copies 16- or 32-bit units with the bytes of each reversed, sixteen bytes at a time by an SSSE3
 * shuffle. Neither pointer need be aligned.
 */
#include "qor/base/byte_order.h"

#include <tmmintrin.h>

namespace qor::memory {
namespace {

template <typename Unit>
void CopyAndSwap(void* destination, const void* source, size_t count, __m128i shuffle) {
  // Each block or unit is loaded whole before it is stored, so source and destination may be the
  // same address, but not overlap otherwise.
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  const size_t size = count * sizeof(Unit);
  size_t at = 0;
  for (; at + sizeof(__m128i) <= size; at += sizeof(__m128i)) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_shuffle_epi8(units, shuffle));
  }
  // Takes the units short of a block: 7 of 4 bytes make one block and 3 turns here.
  for (; at < size; at += sizeof(Unit)) StoreLE(to + at, LoadBE<Unit>(from + at));
}

}  // namespace

void copy_and_swap_16_unaligned(void* destination, const void* source, size_t count) {
  CopyAndSwap<uint16_t>(destination, source, count,
                        _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}

void copy_and_swap_32_unaligned(void* destination, const void* source, size_t count) {
  CopyAndSwap<uint32_t>(destination, source, count,
                        _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

}  // namespace qor::memory

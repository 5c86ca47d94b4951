// Byte order. The host is little-endian, the guest big-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor {

static_assert(std::endian::native == std::endian::little);

// Reverses the bytes of an integer, an enumeration or a floating-point number.
template <typename T>
[[gnu::always_inline]] constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return __builtin_bit_cast(T, __builtin_bswap16(__builtin_bit_cast(uint16_t, value)));
  } else if constexpr (sizeof(T) == 4) {
    return __builtin_bit_cast(T, __builtin_bswap32(__builtin_bit_cast(uint32_t, value)));
  } else {
    return __builtin_bit_cast(T, __builtin_bswap64(__builtin_bit_cast(uint64_t, value)));
  }
}

// Unchecked access at any alignment. Bytes from outside go through BinaryReader instead.
template <typename T>
T LoadLE(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof(T));
  return value;
}

template <typename T>
T LoadBE(const void* source) {
  return ByteSwap(LoadLE<T>(source));
}

template <typename T>
void StoreLE(void* destination, T value) {
  std::memcpy(destination, &value, sizeof(T));
}

template <typename T>
void StoreBE(void* destination, T value) {
  StoreLE(destination, ByteSwap(value));
}

// A big-endian field of a record that is laid over guest memory or a file.
template <typename T>
class be {
 public:
  be() = default;
  constexpr be(T value) : stored_(ByteSwap(value)) {}
  constexpr operator T() const { return get(); }
  constexpr T get() const { return ByteSwap(stored_); }

 private:
  T stored_;
};

namespace memory {

// Copy `count` units and reverse the bytes of each. The ranges are the same or apart.
void copy_and_swap_16_unaligned(void* destination, const void* source, size_t count);
void copy_and_swap_32_unaligned(void* destination, const void* source, size_t count);
inline void copy_and_swap_32_aligned(void* destination, const void* source, size_t count) {
  copy_and_swap_32_unaligned(destination, source, count);
}

}  // namespace memory
}  // namespace qor

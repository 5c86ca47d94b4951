#pragma once

#include <cstdint>
#include <span>

namespace qor {

// 64-bit FNV-1a, for the formats that prescribe it. A result given as `hash` is carried on.
constexpr uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t hash = 0xCBF29CE484222325) {
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3;
  return hash;
}

}  // namespace qor

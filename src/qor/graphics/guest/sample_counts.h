// The record in guest memory through which an occlusion query is asked and answered.
// Freestanding: guest code includes this header too.
#pragma once

#include <stdint.h>

namespace qor::graphics::xenos {

// The guest stores this, big-endian, into the counters that it wants answered.
inline constexpr uint32_t kQueryEndMarker = 0xFFFFFEED;

// Lies at RB_SAMPLE_COUNT_ADDR. Unlike other guest data, the answer is little-endian.
struct SampleCounts {
  uint32_t total[2];
  uint32_t z_fail[2];
  uint32_t z_pass[2];
  uint32_t stencil_fail[2];

  // The two operations below are for the host.
  constexpr bool HasEndMarker() const {
    constexpr uint32_t kStored = __builtin_bswap32(kQueryEndMarker);
    return z_fail[0] == kStored || z_fail[1] == kStored || z_pass[0] == kStored ||
           z_pass[1] == kStored;
  }

  constexpr void Answer(uint64_t samples) {
    const uint32_t count = samples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(samples);
    *this = {{count, 0}, {0, 0}, {count, 0}, {0, 0}};
  }
};

}  // namespace qor::graphics::xenos

#pragma once

#include <algorithm>
#include <cstdint>

namespace qor::graphics::texture_util {

// A byte count that wrapped would pass for a small one, so sizes are computed wide and capped.
constexpr uint32_t SaturateBytes(uint64_t bytes) {
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
}

}  // namespace qor::graphics::texture_util

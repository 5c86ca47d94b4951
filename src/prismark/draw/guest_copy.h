#pragma once

#include <cstdint>
#include <span>

namespace prismark {

// Guest data as it was when the game called the draw, such as inline vertices.
struct GuestCopy {
  uint32_t address = 0;  // Physical.
  std::span<const uint8_t> bytes;
};

}  // namespace prismark

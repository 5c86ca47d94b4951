#pragma once

#include <cstdint>
#include <vector>

namespace sample {

struct GuestImage {
  uint32_t title_id = 0x4E2B7D30;
  uint32_t base = 0x82000000;
  uint32_t entry_point = 0;
  std::vector<uint8_t> bytes;
};

// The image as a plain `default.xex`: an XEX2 container, neither compressed nor encrypted.
std::vector<uint8_t> WriteExecutable(const GuestImage& image);

}  // namespace sample

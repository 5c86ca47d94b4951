#include "tests/support/ui/picture.h"

#include <stb/stb_image_write.h>

namespace test {

bool Picture::SavePng(const std::filesystem::path& path) const {
  constexpr int kChannels = 3;
  std::vector<uint8_t> rgb;
  for (uint32_t pixel : pixels) {
    for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  return !rgb.empty() && stbi_write_png(path.c_str(), width, height, kChannels, rgb.data(), 0);
}

}  // namespace test

#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace test {

// What a screen or a window shows.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  // Top row first, each 0xRRGGBB.
  std::vector<uint32_t> pixels;

  // `kOutside` beyond the edges.
  static constexpr uint32_t kOutside = UINT32_MAX;
  uint32_t At(uint32_t x, uint32_t y) const {
    return x < width && y < height ? pixels[size_t{y} * width + x] : kOutside;
  }
  bool operator==(const Picture&) const = default;

  [[nodiscard]] bool SavePng(const std::filesystem::path& path) const;
  // As NAME.png in the folder that the environment variable VN_SCREENSHOTS names, given both.
  void SaveScreenshot(std::string_view name) const;
};

}  // namespace test

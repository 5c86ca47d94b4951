// Pictures in memory and as PNG files. Nothing here logs; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace varnok {

// The right and bottom edges lie outside.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

struct Picture {
  static constexpr int kAlpha = 3;

  // Opaque white.
  static Picture Blank(int width, int height) {
    return {std::vector<uint8_t>(size_t{4} * width * height, 255), width, height};
  }

  uint8_t* At(int x, int y) { return &pixels[4 * (static_cast<size_t>(y) * width + x)]; }
  const uint8_t* At(int x, int y) const {
    return &pixels[4 * (static_cast<size_t>(y) * width + x)];
  }
  PixelBox box() const { return {0, 0, width, height}; }
  bool operator==(const Picture&) const = default;

  // RGBA, top row first.
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// The smallest box around the pixels of `within` that have at least that alpha. It may be empty.
PixelBox VisibleBox(const Picture& picture, const PixelBox& within, uint8_t least_alpha);
Picture Crop(const Picture& picture, const PixelBox& box);
// An opaque copy, smaller by the largest whole factor that leaves it at least `target_width` wide.
// It has no rows when the picture is lower than that factor.
Picture ShrinkRgb(const Picture& picture, int target_width);

enum class Channels { kRgb = 3, kRgba = 4 };

// Through a temporary file. A picture without pixels is not written.
[[nodiscard]] bool WritePicture(const Picture& picture, const std::filesystem::path& path,
                                Channels channels);
std::optional<Picture> ReadPicture(const std::filesystem::path& path);

}  // namespace varnok

// Draws smooth shapes and lettering into an image.
#pragma once

#include <span>
#include <string_view>

#include "sample/tools/bake_files/typeface.h"

namespace sample {

inline constexpr Vec3 kInk = Rgb(0x23282A);
inline constexpr Vec3 kCream = Rgb(0xF1EBDA);
inline constexpr Vec3 kGold = Rgb(0xD9B565);
inline constexpr Vec3 kTeal = Rgb(0x2F7F8F);
inline constexpr Vec3 kRust = Rgb(0xB9533A);
inline constexpr Vec3 kOlive = Rgb(0x6B7547);

// In texels from the top left corner.
struct Point {
  float x;
  float y;
};

class Sketch {
 public:
  // Transparent. The colour is what filtering finds there.
  Sketch(uint32_t width, uint32_t height, Vec3 color = kCream);
  explicit Sketch(Image image) : image_(std::move(image)) {}

  const Image& image() const { return image_; }

  // With round ends, and tapering from one radius to the other.
  Sketch& Stroke(Point from, Point to, float from_radius, float to_radius, Vec3 color);
  Sketch& Line(Point from, Point to, float radius, Vec3 color) {
    return Stroke(from, to, radius, radius, color);
  }
  Sketch& Disc(Point centre, float radius, Vec3 color) {
    return Line(centre, centre, radius, color);
  }
  Sketch& Ring(Point centre, float radius, float thickness, Vec3 color);
  Sketch& Box(Point top_left, Point bottom_right, float corner_radius, Vec3 color);
  // Centred on the point.
  Sketch& Text(const Typeface& face, std::string_view text, Point centre, float size, Vec3 color);
  // Replaces what is there.
  Sketch& Paste(const Image& image, uint32_t left, uint32_t top);

 private:
  // `distance` gives how far a point lies outside the shape, which is within the corners.
  template <typename DistanceOf>
  Sketch& Fill(Point top_left, Point bottom_right, Vec3 color, DistanceOf distance);
  void Blend(uint32_t x, uint32_t y, Vec3 color, float alpha);

  Image image_;
};

// Lays images out in rows from the given column on, with room between them, in an atlas of that
// width whose height is a power of two.
struct Atlas {
  Atlas(std::span<const Image> images, uint32_t width, uint32_t first_column = 0);

  Image image;
  // Each image's top left corner.
  std::vector<Point> places;
};

}  // namespace sample

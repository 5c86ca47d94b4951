/*
 * Finds, cuts out and shrinks parts of RGBA pictures in memory, and carries pictures to and from
 * image files. The operations leave their source alone and return a new box or picture.
 * Coordinates are not clipped, so a box passed in must lie within the picture.
 */
#include "varnok/files/formats/picture.h"

#include <stb/stb_image_write.h>

#include <algorithm>

#include "qor/base/file.h"
#include "qor/ui/image_decode.h"

namespace varnok {
namespace {

std::vector<uint8_t> WithoutAlpha(const Picture& picture) {
  std::vector<uint8_t> rgb(picture.pixels.size() / 4 * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) std::copy_n(&picture.pixels[4 * i], 3, &rgb[3 * i]);
  return rgb;
}

}  // namespace

PixelBox VisibleBox(const Picture& picture, const PixelBox& within, uint8_t least_alpha) {
  // Starts inside out, so that the first pixel found sets every edge. Within 8 by 8 it starts as
  // {8, 8, 0, 0}, and a pixel at (3, 2) makes it {3, 2, 4, 3}.
  PixelBox box{within.right, within.bottom, within.left, within.top};
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) {
      if (picture.At(x, y)[Picture::kAlpha] < least_alpha) continue;
      // The bottom needs no maximum, as the rows are visited downwards.
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), y + 1};
    }
  }
  // An inside-out `within` would start as a box that looks filled, so it is tested as well.
  return within.empty() || box.empty() ? PixelBox{} : box;
}

Picture Crop(const Picture& picture, const PixelBox& box) {
  Picture cropped = Picture::Blank(box.width(), box.height());
  for (int y = 0; y < cropped.height; ++y) {
    std::copy_n(picture.At(box.left, box.top + y), 4 * cropped.width, cropped.At(0, y));
  }
  return cropped;
}

Picture ShrinkRgb(const Picture& picture, int target_width) {
  // The target must not be 0. From 1000 to 300 the factor is 3 and the result 333 wide; the column
  // left over is dropped.
  const int factor = std::max(picture.width / target_width, 1);
  const int area = factor * factor;
  Picture small = Picture::Blank(picture.width / factor, picture.height / factor);
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      uint32_t sums[3] = {};
      for (int i = 0; i < area; ++i) {
        // `i` runs through the square row by row: with a factor of 3, 5 is column 2 of row 1.
        const uint8_t* pixel = picture.At(x * factor + i % factor, y * factor + i / factor);
        for (int channel = 0; channel < 3; ++channel) sums[channel] += pixel[channel];
      }
      // The mean is rounded down. Alpha keeps the 255 of the blank picture, and transparent pixels
      // count as much as others.
      for (int channel = 0; channel < 3; ++channel) small.At(x, y)[channel] = sums[channel] / area;
    }
  }
  return small;
}

bool WritePicture(const Picture& picture, const std::filesystem::path& path, Channels channels) {
  if (picture.pixels.empty()) return false;
  std::vector<uint8_t> rgb;
  if (channels == Channels::kRgb) rgb = WithoutAlpha(picture);
  const auto write = [](void* file, void* bytes, int size) {
    static_cast<qor::AtomicFile*>(file)->Write(std::span(static_cast<uint8_t*>(bytes), size));
  };
  qor::AtomicFile file(path);
  // The value of `channels` is also the number of bytes per pixel, and the last argument of 0
  // means rows without padding. Commit comes last, so a failed encoding is not committed.
  return file.ok() &&
         stbi_write_png_to_func(write, &file, picture.width, picture.height,
                                static_cast<int>(channels),
                                rgb.empty() ? picture.pixels.data() : rgb.data(), 0) &&
         file.Commit();
}

std::optional<Picture> ReadPicture(const std::filesystem::path& path) {
  const auto file = qor::ReadFile(path);
  if (!file) return std::nullopt;
  Picture picture;
  picture.pixels =
      qor::ui::DecodeImageRGBA(file->data(), file->size(), picture.width, picture.height);
  if (picture.pixels.empty()) return std::nullopt;
  return picture;
}

}  // namespace varnok

/*
 * Builds a mip chain inside one vector: each new level is appended and then filled from the level
 * before it, with Combine merging two by two texels into one. The vector must hold just the
 * largest level at the start, since reading begins at its first byte.
 */
#include "prismark/draw/hd/mip_chain.h"

#include <algorithm>
#include <array>

namespace prismark {
namespace {

constexpr size_t kTexelBytes = 4;
constexpr size_t kAlpha = 3;

void Combine(const std::array<const uint8_t*, 4>& texels, uint8_t* out) {
  uint32_t alpha = 0;
  for (const uint8_t* texel : texels) alpha += texel[kAlpha];
  // Four fully transparent texels would give a divisor of zero, so they get a plain average.
  // Otherwise one opaque texel of red 200 among three transparent ones stays red 200, with alpha
  // (255 + 2) / 4 = 64.
  const uint32_t weights = alpha ? alpha : texels.size();
  for (size_t channel = 0; channel < kAlpha; ++channel) {
    uint32_t sum = 0;
    for (const uint8_t* texel : texels) sum += texel[channel] * (alpha ? texel[kAlpha] : 1);
    out[channel] = (sum + weights / 2) / weights;
  }
  out[kAlpha] = (alpha + 2) / 4;
}

}  // namespace

void AppendMipChain(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
  size_t source = 0;
  while (width > 1 || height > 1) {
    const uint32_t next_width = std::max(width / 2, 1u);
    const uint32_t next_height = std::max(height / 2, 1u);
    const size_t next = pixels.size();
    pixels.resize(next + kTexelBytes * next_width * next_height);
    const auto at = [&](uint32_t x, uint32_t y) {
      // The clamp repeats the last row or column once a side has shrunk to 1 and the other has
      // not.
      const size_t index = size_t{std::min(y, height - 1)} * width + std::min(x, width - 1);
      return &pixels[source + kTexelBytes * index];
    };
    // Taken after the resize, which may have moved the storage.
    uint8_t* out = &pixels[next];
    for (uint32_t y = 0; y < 2 * next_height; y += 2) {
      for (uint32_t x = 0; x < 2 * next_width; x += 2, out += kTexelBytes) {
        Combine({at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)}, out);
      }
    }
    source = next;
    width = next_width;
    height = next_height;
  }
}

}  // namespace prismark

// How pixels map to the tiles of EDRAM. Two samples lie one above the other, four in a square, and
// a 64-bit sample is twice as wide as a 32-bit one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qor/base/bits.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::edram {

// The most pixels that a surface has on a side.
inline constexpr uint32_t kMaxSurfaceSize = 8192;

// The register field has room for a fourth code, which means nothing.
constexpr bool IsValid(xenos::MsaaSamples samples) { return samples <= xenos::MsaaSamples::k4X; }

constexpr uint32_t SampleColumns(xenos::MsaaSamples samples) {
  return samples >= xenos::MsaaSamples::k4X ? 2 : 1;
}

constexpr uint32_t SampleRows(xenos::MsaaSamples samples) {
  return samples >= xenos::MsaaSamples::k2X ? 2 : 1;
}

constexpr uint32_t TileWidthPixels(xenos::MsaaSamples samples, bool is_64bpp) {
  return xenos::kEdramTileWidthSamples / (SampleColumns(samples) * (is_64bpp ? 2 : 1));
}

constexpr uint32_t TileHeightPixels(xenos::MsaaSamples samples) {
  return xenos::kEdramTileHeightSamples / SampleRows(samples);
}

// The tiles in a row of a surface. A 64-bit surface has exactly twice those of a 32-bit one.
constexpr uint32_t PitchTiles(uint32_t pitch_pixels, xenos::MsaaSamples samples,
                              bool is_64bpp = false) {
  return DivRoundUp(pitch_pixels, TileWidthPixels(samples, false)) * (is_64bpp ? 2 : 1);
}

// The rows of pixels after which a surface has passed every tile; 0 without a pitch.
constexpr uint32_t SurfaceHeight(uint32_t pitch_tiles, xenos::MsaaSamples samples) {
  if (pitch_tiles == 0) return 0;
  return std::min(DivRoundUp(xenos::kEdramTileCount, pitch_tiles) * TileHeightPixels(samples),
                  kMaxSurfaceSize);
}

constexpr uint32_t WrapTile(uint32_t tile) { return tile % xenos::kEdramTileCount; }

// How many tiles lie from `from` up to `to`, going round the end when need be.
constexpr uint32_t TileDistance(uint32_t from, uint32_t to) { return WrapTile(to - from); }

}  // namespace qor::graphics::edram

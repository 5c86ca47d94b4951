/*
 * Makes a tile of smooth noise once for an atlas slot and repeats it across a rectangle. Speck
 * blends hashed values at the corners of a coarse grid and maps the result to a black or white
 * texel of varying alpha. VnPaper scales the tile to the rectangle's height and cuts the last copy
 * at the right edge.
 */
#include "varnok/kit/game_font/paper_noise.h"

#include <algorithm>

#include "varnok/kit/atlas.h"
#include "varnok/kit/palette.h"

namespace varnok {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 64;
constexpr uint32_t kCell = 4;

// From 0 to 255, for a corner of the grid of cells.
uint32_t CornerValue(uint32_t column, uint32_t row) {
  // The products wrap at 32 bits, which is harmless in a hash; the final shift by 24 leaves the
  // top eight bits.
  const uint32_t mixed = (row * 668265263 + column * 374761393) ^ 2654435769;
  return ((mixed >> 13) ^ mixed) * 1274126177 >> 24;
}

uint32_t Blend(uint32_t from, uint32_t to, uint32_t part) {
  return (from * (kCell - part) + to * part) / kCell;
}

ImU32 Speck(uint32_t x, uint32_t y) {
  const auto along = [x](uint32_t row) {
    // For x = 6 the corners are columns 1 and 2, and the blend is half of each.
    return Blend(CornerValue(x / kCell, row), CornerValue(x / kCell + 1, row), x % kCell);
  };
  const int value = Blend(along(y / kCell), along(y / kCell + 1), y % kCell);
  // A value of 50 gives black at alpha 40, values from 70 to 180 give nothing, and 220 gives white
  // at alpha 80.
  const int alpha = std::max({140 - 2 * value, 0, 2 * value - 360});
  return kit::WithAlpha(value > 200 ? IM_COL32_WHITE : IM_COL32_BLACK, alpha);
}

}  // namespace

void VnPaper(ImDrawList* draw, ImVec2 min, ImVec2 max, float alpha) {
  static kit::AtlasSlot slot;
  // Keeps the tile's shape: a rectangle 32 pixels high gets tiles 128 wide.
  const float tile = (max.y - min.y) * kWidth / kHeight;
  // Written as a negation so that NaN returns too. A tile near zero width would make the loop
  // below run very long or without end.
  if (!(tile >= 1)) return;
  const auto texture = kit::AtlasRect(slot, kWidth, kHeight, [](const kit::AtlasBlock& block) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) block.Row(y)[x] = Speck(x, y);
    }
  });
  if (!texture) return;
  for (float left = min.x; left < max.x; left += tile) {
    const float right = std::min(left + tile, max.x);
    // A last piece that is a quarter of a tile wide takes the left quarter of the texture, so the
    // specks are not squeezed.
    const float u = texture->uv0.x + (texture->uv1.x - texture->uv0.x) * (right - left) / tile;
    kit::AtlasQuad(draw, {{left, min.y}, {right, max.y}}, texture->uv0, {u, texture->uv1.y},
                   kit::WithAlpha(kit::kWhite, alpha * 255));
  }
}

}  // namespace varnok

// A tiled level is a row-major grid of tiles (the macro offset) with the blocks of each tile
// shuffled (the micro offset); the low bits of the result are then spread over the memory banks.

#include "qor/graphics/guest/layout/saturate.h"
#include "qor/graphics/guest/texture_util.h"

namespace qor::graphics::texture_util {
namespace {

constexpr uint64_t TileCount(uint32_t blocks) { return (uint64_t{blocks} + 31) >> 5; }

// Opens bits 6, 7 and 11 of an offset for the bank selection.
constexpr uint64_t SpreadOverBanks(uint64_t offset) {
  return ((offset & ~uint64_t{511}) << 3) + ((offset & 448) << 2) + (offset & 63);
}

// The bytes that the last tile of a 2D level may reach beyond its start.
constexpr uint64_t TileReach2D(uint32_t bytes_per_block_log2) {
  if (bytes_per_block_log2 == 0) return 2560;
  if (bytes_per_block_log2 == 1) return 3072;
  return uint64_t{1024} << bytes_per_block_log2;
}

// The same for the last half of a 3D tile.
constexpr uint64_t HalfTileReach3D(uint32_t bytes_per_block_log2) {
  return bytes_per_block_log2 == 0 ? 3072 : uint64_t{2048} << bytes_per_block_log2;
}

}  // namespace

int32_t GetTiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2) {
  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  const uint64_t tile =
      static_cast<uint32_t>(x >> 5) + static_cast<uint32_t>(y >> 5) * TileCount(pitch);
  const uint64_t macro = tile << (bytes_per_block_log2 + 7);
  const uint32_t micro = ((ux & 7) + ((uy & 14) << 2)) << bytes_per_block_log2;
  const uint64_t offset = macro + ((micro & ~15u) << 1) + (micro & 15) + ((uy & 1) << 4);
  const uint32_t bank = (((uy & 8) >> 2) + (ux >> 3)) & 3;
  return static_cast<int32_t>(SpreadOverBanks(offset) + ((uy & 16) << 7) + (bank << 6));
}

int32_t GetTiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                         uint32_t bytes_per_block_log2) {
  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  const auto slab = static_cast<uint32_t>(z >> 2);
  const uint32_t slice_shift = bytes_per_block_log2 + 6;
  const uint64_t half_row = (uy >> 4) + slab * TileCount(height) * 2;
  const uint64_t half_tile = static_cast<uint32_t>(x >> 5) + half_row * TileCount(pitch);
  const uint64_t macro = (half_tile << slice_shift) & 0x0FFFFFFF;
  const uint32_t micro = ((ux & 7) + ((uy & 6) << 2)) << bytes_per_block_log2;
  const uint64_t offset = (((macro << 1) + (micro & ~15u)) << 1) +
                          ((static_cast<uint32_t>(z) & 3) << slice_shift) + (micro & 15) +
                          ((uy & 1) << 4);
  const uint32_t phase = (uy >> 3) + slab;
  const uint32_t bank = (((ux >> 2) & 6) + 4 * phase) & 6;
  return static_cast<int32_t>(SpreadOverBanks(offset) + (bank << 5) + ((phase & 1) << 11));
}

uint32_t GetTiledAddressUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                                     uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0) return 0;
  const uint64_t last_tile = ((right - 1) >> 5) + ((bottom - 1) >> 5) * TileCount(pitch);
  return SaturateBytes(SpreadOverBanks(last_tile << (bytes_per_block_log2 + 7)) +
                       TileReach2D(bytes_per_block_log2));
}

uint32_t GetTiledAddressUpperBound3D(uint32_t right, uint32_t bottom, uint32_t back, uint32_t pitch,
                                     uint32_t height, uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0 || back == 0) return 0;
  // A 3D tile is two halves of 16 rows, a whole row of tiles apart.
  const uint64_t half_row = (((back - 1) >> 2) * TileCount(height) + ((bottom - 1) >> 5)) * 2 + 1;
  const uint64_t last_tile = ((right - 1) >> 5) + half_row * TileCount(pitch);
  const uint64_t odd_slab_banks = ((back - 1) & 4) != 0 ? 2176 : 0;
  const uint64_t start = SpreadOverBanks(last_tile << (bytes_per_block_log2 + 8)) | odd_slab_banks;
  return SaturateBytes(start + HalfTileReach3D(bytes_per_block_log2));
}

}  // namespace qor::graphics::texture_util

// How guest textures lie in memory: levels, the packed mip tail and tiling.
#pragma once

#include <array>
#include <cstdint>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/guest/program_export.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::texture_util {

// Byte counts that do not fit saturate at UINT32_MAX, which no range test lets through.
struct GuestTextureLayout {
  static constexpr uint32_t kNoPackedLevel = UINT32_MAX;

  struct Level {
    // Between rows of blocks.
    uint32_t row_pitch_bytes = 0;
    // Between the slices of a 3D level, in rows of blocks.
    uint32_t slice_pitch_rows = 0;
    // Between array layers or cube faces; whole pages.
    uint32_t layer_stride_bytes = 0;
    // What the data covers; for a packed tail, all of the levels in it.
    uint32_t extent_x_blocks = 0;
    uint32_t extent_y_blocks = 0;
    uint32_t extent_z = 0;
    // The bytes of one layer that hold data; an upper bound when tiled.
    uint32_t layer_extent_bytes = 0;
    // The same from the first layer to the last.
    uint32_t level_extent_bytes = 0;

    bool operator==(const Level&) const = default;
  };

  Level base;
  // By level, up to the packed tail. Entry 0 is used only when the tail begins at level 0, and
  // then holds the tail of the mips.
  std::array<Level, xenos::kTextureMaxMips> mips{};
  // From the mip address.
  std::array<uint32_t, xenos::kTextureMaxMips> mip_offsets{};
  uint32_t mips_extent_bytes = 0;
  uint32_t max_level = 0;
  // The first level of the packed tail.
  uint32_t packed_level = 0;
  uint32_t array_size = 0;
};

// Any output may be null. A page of 0 means that the texture has no such part.
QOR_PROGRAM_EXPORT void GetSubresourcesFromFetchConstant(
    const xenos::yu_gpu_texture_fetch_t& fetch, uint32_t* width_minus_1, uint32_t* height_minus_1,
    uint32_t* depth_or_array_size_minus_1, uint32_t* base_page, uint32_t* mip_page,
    uint32_t* mip_min_level, uint32_t* mip_max_level);

// Where a level lies in the packed tail of a texture of that size in texels. False, with zero
// offsets, when the level is too large to be packed.
QOR_PROGRAM_EXPORT bool GetPackedMipOffset(uint32_t width, uint32_t height, uint32_t depth,
                                           xenos::TextureFormat format, uint32_t level,
                                           uint32_t& x_blocks, uint32_t& y_blocks, uint32_t& z);

// All zero for an empty texture.
QOR_PROGRAM_EXPORT GuestTextureLayout GetGuestTextureLayout(
    xenos::DataDimension dimension, uint32_t base_pitch_texels_div_32, uint32_t width,
    uint32_t height, uint32_t depth_or_array_size, bool is_tiled, xenos::TextureFormat format,
    bool has_packed_levels, bool has_base, uint32_t max_level);

// The byte offset of a block in a tiled level. Coordinates, pitch and height are in blocks.
QOR_PROGRAM_EXPORT int32_t GetTiledOffset2D(int32_t x, int32_t y, uint32_t pitch,
                                            uint32_t bytes_per_block_log2);
QOR_PROGRAM_EXPORT int32_t GetTiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch,
                                            uint32_t height, uint32_t bytes_per_block_log2);

// A byte count that holds every block before the exclusive corner; 0 for an empty region.
QOR_PROGRAM_EXPORT uint32_t GetTiledAddressUpperBound2D(uint32_t right, uint32_t bottom,
                                                        uint32_t pitch,
                                                        uint32_t bytes_per_block_log2);
QOR_PROGRAM_EXPORT uint32_t GetTiledAddressUpperBound3D(uint32_t right, uint32_t bottom,
                                                        uint32_t back, uint32_t pitch,
                                                        uint32_t height,
                                                        uint32_t bytes_per_block_log2);

// The xenos::TextureSign of red, green, blue and alpha after the swizzle, two bits each. Constant
// components count as signed when all the others are, so that one signed view serves.
QOR_PROGRAM_EXPORT uint8_t SwizzleSigns(const xenos::yu_gpu_texture_fetch_t& fetch);

inline constexpr uint8_t kAllComponentsSigned = 0x55;

constexpr bool IsAnySignNotSigned(uint8_t swizzled_signs) {
  return swizzled_signs != kAllComponentsSigned;
}

constexpr bool IsAnySignSigned(uint8_t swizzled_signs) {
  return (swizzled_signs & ~(swizzled_signs >> 1) & kAllComponentsSigned) != 0;
}

// Axes that the texture lacks, and all axes of a cube, clamp to the edge.
QOR_PROGRAM_EXPORT void GetClampModesForDimension(const xenos::yu_gpu_texture_fetch_t& fetch,
                                                  xenos::ClampMode& clamp_x,
                                                  xenos::ClampMode& clamp_y,
                                                  xenos::ClampMode& clamp_z);

}  // namespace qor::graphics::texture_util

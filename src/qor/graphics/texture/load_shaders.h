// The compute shaders that untile, byte-swap and convert guest textures into linear host rows.
// Each reads the storage buffer at set 1 and writes the one at set 0, both at binding 0, and takes
// TextureLoadConstants as push constants.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qor/base/bits.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

// The numbers that are left out have no shader. The first five only copy blocks of so many bits.
enum class LoadShaderIndex : uint32_t {
  k8bpb = 0,
  k16bpb = 1,
  k32bpb = 2,
  k64bpb = 3,
  k128bpb = 4,
  kR5G5B5A1ToB5G5R5A1 = 5,
  kR5G6B5ToB5G6R5 = 6,
  kR5G6B5ToRGBA8 = 7,
  kR5G5B6ToB5G6R5WithRBGASwizzle = 8,
  kRGBA4ToARGB4 = 10,
  kRGBA4ToRGBA8 = 11,
  kGBGR8ToRGB8 = 13,
  kBGRG8ToRGB8 = 15,
  kR10G11B11ToRGBA16 = 16,
  kR10G11B11ToRGBA16SNorm = 17,
  kR11G11B10ToRGBA16 = 18,
  kR11G11B10ToRGBA16SNorm = 19,
  kR16UNormToFloat = 20,
  kR16SNormToFloat = 21,
  kRG16UNormToFloat = 22,
  kRG16SNormToFloat = 23,
  kRGBA16UNormToFloat = 24,
  kRGBA16SNormToFloat = 25,
  kDXT1ToRGBA8 = 26,
  kDXT3ToRGBA8 = 27,
  kDXT5ToRGBA8 = 28,
  kDXNToRG8 = 29,
  kDXT3A = 30,
  kDXT3AAs1111ToARGB4 = 32,
  kDXT5AToR8 = 33,
  kCTX1 = 34,
  kDepthUnorm = 35,
  kDepthFloat = 36,
  kNone = 37,
};

inline constexpr size_t kLoadShaderCount = static_cast<size_t>(LoadShaderIndex::kNone);

struct LoadShaderInfo {
  static constexpr uint32_t kGroupWidth = 4;
  static constexpr uint32_t kGroupHeight = 32;

  // Log2 of the bytes that the shader reads and writes at a time.
  uint32_t source_element_size_log2;
  uint32_t dest_element_size_log2;
  // A decompressing shader's host blocks are texels; the two 4:2:2 shaders' are pairs of texels.
  uint32_t bytes_per_host_block;
  // An invocation writes all of its blocks, so host rows must have room for a multiple of these.
  uint32_t guest_x_blocks_per_thread_log2;

  // The workgroups of a dispatch over a level; in z there is one a slice.
  uint32_t GetGroupCountX(uint32_t width_blocks) const {
    return DivRoundUp(width_blocks, kGroupWidth << guest_x_blocks_per_thread_log2);
  }
  static uint32_t GetGroupCountY(uint32_t height_blocks) {
    return DivRoundUp(height_blocks, kGroupHeight);
  }
};

// By LoadShaderIndex.
inline constexpr std::array<LoadShaderInfo, kLoadShaderCount> kLoadShaderInfo{{
    {3, 4, 1, 4},   // k8bpb
    {4, 4, 2, 4},   // k16bpb
    {4, 4, 4, 3},   // k32bpb
    {4, 4, 8, 2},   // k64bpb
    {4, 4, 16, 1},  // k128bpb
    {4, 4, 2, 4},   // kR5G5B5A1ToB5G5R5A1
    {4, 4, 2, 4},   // kR5G6B5ToB5G6R5
    {4, 4, 4, 4},   // kR5G6B5ToRGBA8
    {4, 4, 2, 4},   // kR5G5B6ToB5G6R5WithRBGASwizzle
    {4, 4, 2, 4},   // No shader.
    {4, 4, 2, 4},   // kRGBA4ToARGB4
    {4, 4, 4, 4},   // kRGBA4ToRGBA8
    {4, 4, 4, 3},   // No shader.
    {4, 4, 8, 3},   // kGBGR8ToRGB8
    {4, 4, 4, 3},   // No shader.
    {4, 4, 8, 3},   // kBGRG8ToRGB8
    {4, 4, 8, 3},   // kR10G11B11ToRGBA16
    {4, 4, 8, 3},   // kR10G11B11ToRGBA16SNorm
    {4, 4, 8, 3},   // kR11G11B10ToRGBA16
    {4, 4, 8, 3},   // kR11G11B10ToRGBA16SNorm
    {4, 4, 2, 4},   // kR16UNormToFloat
    {4, 4, 2, 4},   // kR16SNormToFloat
    {4, 4, 4, 3},   // kRG16UNormToFloat
    {4, 4, 4, 3},   // kRG16SNormToFloat
    {4, 4, 8, 2},   // kRGBA16UNormToFloat
    {4, 4, 8, 2},   // kRGBA16SNormToFloat
    {4, 4, 4, 2},   // kDXT1ToRGBA8
    {4, 4, 4, 1},   // kDXT3ToRGBA8
    {4, 4, 4, 1},   // kDXT5ToRGBA8
    {4, 4, 2, 1},   // kDXNToRG8
    {4, 4, 1, 2},   // kDXT3A
    {4, 4, 2, 2},   // No shader.
    {4, 4, 2, 2},   // kDXT3AAs1111ToARGB4
    {4, 4, 1, 2},   // kDXT5AToR8
    {4, 4, 2, 2},   // kCTX1
    {4, 4, 4, 3},   // kDepthUnorm
    {4, 4, 4, 3},   // kDepthFloat
}};

// The SPIR-V of a load shader, with the entry point "main".
struct LoadShaderModule {
  const char* name = "";
  std::span<const uint32_t> code;
};

// Without code where the index, or its form for resolution-scaled data, has no shader.
LoadShaderModule GetLoadShaderModule(LoadShaderIndex index, bool resolution_scaled = false);

struct TextureLoadConstants {
  uint32_t is_tiled : 1 = 0;
  uint32_t is_3d : 1 = 0;
  xenos::Endian endianness : 2 = {};
  uint32_t resolution_scale_x : 3 = 1;
  uint32_t resolution_scale_y : 3 = 1;
  uint32_t unused0 : 22 = 0;

  // Where the level starts in the source, in bytes.
  uint32_t guest_offset = 0;
  // In blocks when tiled, in bytes when linear.
  uint32_t guest_pitch = 0;
  uint32_t guest_slice_pitch_rows = 0;
  // In guest blocks, times the resolution scale.
  uint32_t width_blocks = 0;
  uint32_t height_blocks = 0;
  uint32_t depth = 0;
  // In bytes; multiples of 16.
  uint32_t host_offset = 0;
  uint32_t host_pitch = 0;
  // The rows that a decompressing shader writes for each slice.
  uint32_t height_texels = 0;
};
static_assert(sizeof(TextureLoadConstants) == 40);

}  // namespace qor::graphics

// The records that tell shaders where their data lies: fetch, loop and memory-export constants.
// Fields run from the lowest bit of the first word; words.h converts from and to words.
#pragma once

#include <cstdint>

#include "qor/graphics/guest/words.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::xenos {

// Where a field lies in a record, for generated shader code that extracts it at run time.
struct FieldPosition {
  uint32_t word;
  uint32_t offset;
  uint32_t width;
};

struct yu_gpu_vertex_fetch_t {
  static constexpr FieldPosition kAddress{0, 2, 30};
  static constexpr FieldPosition kEndian{1, 0, 2};

  FetchConstantType type : 2 = {};
  uint32_t address : 30 = 0;  // In words.

  Endian endian : 2 = {};
  uint32_t size : 24 = 0;  // In words.
  uint32_t unused0 : 6 = 0;

  constexpr uint32_t address_bytes() const { return uint32_t{address} << 2; }
  constexpr uint32_t size_bytes() const { return uint32_t{size} << 2; }
};
static_assert(sizeof(yu_gpu_vertex_fetch_t) == 4 * kVertexFetchConstantWords);

// The three layouts of a texture's size word. Every field holds the size minus one.
struct TextureSize1D {
  uint32_t width : 24 = 0;
  uint32_t unused0 : 8 = 0;
};

struct TextureSize2D {
  uint32_t width : 13 = 0;
  uint32_t height : 13 = 0;
  uint32_t stack_depth : 6 = 0;
};

struct TextureSize3D {
  uint32_t width : 11 = 0;
  uint32_t height : 11 = 0;
  uint32_t depth : 10 = 0;
};

struct yu_gpu_texture_fetch_t {
  static constexpr FieldPosition kWidth1D{2, 0, 24};
  static constexpr FieldPosition kWidth2D{2, 0, 13};
  static constexpr FieldPosition kHeight2D{2, 13, 13};
  static constexpr FieldPosition kStackDepth{2, 26, 6};
  static constexpr FieldPosition kWidth3D{2, 0, 11};
  static constexpr FieldPosition kHeight3D{2, 11, 11};
  static constexpr FieldPosition kDepth3D{2, 22, 10};
  static constexpr FieldPosition kExpAdjust{3, 13, 6};
  static constexpr FieldPosition kVolMagFilter{4, 0, 1};
  static constexpr FieldPosition kVolMinFilter{4, 1, 1};
  static constexpr FieldPosition kLodBias{4, 12, 10};
  static constexpr FieldPosition kDimension{5, 9, 2};
  static constexpr float kLodBiasUnit = 1.0f / 32.0f;

  FetchConstantType type : 2 = {};
  TextureSign sign_x : 2 = {};
  TextureSign sign_y : 2 = {};
  TextureSign sign_z : 2 = {};
  TextureSign sign_w : 2 = {};
  ClampMode clamp_x : 3 = {};
  ClampMode clamp_y : 3 = {};
  ClampMode clamp_z : 3 = {};
  uint32_t unused0 : 3 = 0;
  uint32_t pitch : 9 = 0;  // In units of 32 texels.
  uint32_t tiled : 1 = 0;

  TextureFormat format : 6 = {};
  Endian endianness : 2 = {};
  uint32_t unused1 : 2 = 0;
  uint32_t stacked : 1 = 0;
  uint32_t unused2 : 1 = 0;
  uint32_t base_address : 20 = 0;  // In pages; see base_page().

  uint32_t size = 0;  // Laid out by the dimension.

  uint32_t unused3 : 1 = 0;
  uint32_t swizzle : 12 = 0;
  int32_t exp_adjust : 6 = 0;
  TextureFilter mag_filter : 2 = {};
  TextureFilter min_filter : 2 = {};
  TextureFilter mip_filter : 2 = {};
  AnisoFilter aniso_filter : 3 = {};
  uint32_t unused4 : 4 = 0;

  uint32_t vol_mag_filter : 1 = 0;  // Linear when set.
  uint32_t vol_min_filter : 1 = 0;
  uint32_t mip_min_level : 4 = 0;
  uint32_t mip_max_level : 4 = 0;
  uint32_t unused5 : 2 = 0;
  int32_t lod_bias : 10 = 0;
  uint32_t unused6 : 10 = 0;

  BorderColor border_color : 2 = {};
  uint32_t unused7 : 7 = 0;
  DataDimension dimension : 2 = {};
  uint32_t packed_mips : 1 = 0;
  uint32_t mip_address : 20 = 0;  // In pages; see mip_page().

  // The address fields may hold a virtual alias; these are the physical pages.
  constexpr uint32_t base_page() const {
    return base_address & (kPhysicalAddressMask >> kTexturePageSizeLog2);
  }
  constexpr uint32_t mip_page() const {
    return mip_address & (kPhysicalAddressMask >> kTexturePageSizeLog2);
  }

  TextureSize1D size_1d() const { return FromWord<TextureSize1D>(size); }
  TextureSize2D size_2d() const { return FromWord<TextureSize2D>(size); }
  TextureSize3D size_3d() const { return FromWord<TextureSize3D>(size); }

  bool operator==(const yu_gpu_texture_fetch_t&) const = default;
};
static_assert(sizeof(yu_gpu_texture_fetch_t) == 4 * kTextureFetchConstantWords);

struct LoopConstant {
  uint32_t count : 8 = 0;
  uint32_t start : 8 = 0;  // The first value of aL.
  int32_t step : 8 = 0;
  uint32_t unused0 : 8 = 0;
};

// A typed array in memory that a shader exports to. It travels through the shader as four floats:
// the markers make the last three lie in 2^23..2^24, where adding a float index is exact.
struct yu_gpu_memexport_stream_t {
  static constexpr uint32_t kBaseMarker = 1;
  static constexpr uint32_t kExponentMarker = 150;
  static constexpr FieldPosition kIndex{1, 0, 23};
  static constexpr FieldPosition kEndianness{2, 0, 3};
  static constexpr FieldPosition kFormat{2, 8, 6};
  static constexpr FieldPosition kIsSigned{2, 16, 1};
  static constexpr FieldPosition kIsInteger{2, 17, 1};
  static constexpr FieldPosition kRedBlueSwap{2, 19, 1};
  static constexpr FieldPosition kIndexCount{3, 0, 23};

  uint32_t base_address : 30 = 0;  // In words.
  uint32_t base_marker : 2 = 0;

  uint32_t index : 23 = 0;
  uint32_t index_marker : 9 = 0;

  Endian128 endianness : 3 = {};
  uint32_t unused0 : 5 = 0;
  TextureFormat format : 6 = {};
  uint32_t unused1 : 2 = 0;
  uint32_t is_signed : 1 = 0;
  uint32_t is_integer : 1 = 0;
  uint32_t unused2 : 1 = 0;
  uint32_t red_blue_swap : 1 = 0;
  uint32_t unused3 : 3 = 0;
  uint32_t format_marker : 9 = 0;

  uint32_t index_count : 23 = 0;
  uint32_t count_marker : 9 = 0;

  constexpr bool has_markers() const {
    return base_marker == kBaseMarker && index_marker == kExponentMarker &&
           format_marker == kExponentMarker && count_marker == kExponentMarker;
  }
};
static_assert(sizeof(yu_gpu_memexport_stream_t) == 16);

}  // namespace qor::graphics::xenos

#pragma once

// What a renderer fills and binds for translated shaders. The uniform blocks are tightly packed, so
// the device must enable `scalarBlockLayout`.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

namespace spirv {

enum DescriptorSet : uint32_t {
  kSetSharedMemoryAndEdram = 0,
  kSetConstants = 1,
  // A stage's images, then its samplers, in the order of its shader's binding lists.
  kSetVertexTextures = 2,
  kSetPixelTextures = 3,
  kSetCount,
};

enum StorageBinding : uint32_t { kBindingSharedMemory = 0, kBindingEdram = 1 };

enum ConstantBinding : uint32_t {
  kBindingSystemConstants = 0,
  // The float4 constants that the stage's shader uses, in ascending order and without gaps.
  kBindingVertexFloatConstants = 1,
  kBindingPixelFloatConstants = 2,
  kBindingBoolLoopConstants = 3,
  // The fetch constant registers as they are.
  kBindingFetchConstants = 4,
  kConstantBindingCount,
};

// Guest memory is bound as an array of 1, 2 or 4 equal ranges, in address order.
constexpr uint32_t GetSharedMemoryBindingCount(uint32_t max_storage_buffer_range) {
  if (max_storage_buffer_range >= xenos::kPhysicalMemorySize) return 1;
  return max_storage_buffer_range >= xenos::kPhysicalMemorySize / 2 ? 2 : 4;
}

// The blend word that leaves the source colour as it is; other words turn blending on.
inline constexpr uint32_t kBlendWordDisabled = 0x00010001;
// Keeps `alpha_to_mask` from reading as off when every dither offset is 0.
inline constexpr uint32_t kAlphaToMaskEnabled = 1u << 8;

}  // namespace spirv

struct SystemFlags {
  // The host's index buffer holds truncated indexes; the shader reads the whole ones.
  uint32_t vertex_index_reload_32bit : 1 = 0;
  // For expanded primitives and the compute variant, which read the guest's index buffer.
  uint32_t vertex_index_load : 1 = 0;
  uint32_t vertex_index_load_32bit : 1 = 0;
  // For the compute variant.
  uint32_t vertex_index_reset : 1 = 0;
  uint32_t vertex_index_no_load : 1 = 0;
  uint32_t vertex_number_in_r1 : 1 = 0;
  uint32_t triangle_patches : 1 = 0;
  uint32_t quad_patches : 1 = 0;

  // The position's xy, or z, are already divided by W; its w is W rather than 1/W.
  uint32_t vtx_xy_fmt : 1 = 0;
  uint32_t vtx_z_fmt : 1 = 0;
  uint32_t vtx_w0_fmt : 1 = 0;

  uint32_t primitive_polygonal : 1 = 0;
  uint32_t primitive_line : 1 = 0;
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t depth_float24 : 1 = 0;
  // Always, when the test is off.
  xenos::CompareFunction alpha_test_function : 3 = {};
  // Bit i: the shader converts colour target i to gamma.
  uint32_t color_gamma : 4 = 0;

  // For the in-shader render backend only.
  uint32_t fsi_depth_stencil : 1 = 0;
  xenos::CompareFunction fsi_depth_function : 3 = {};
  uint32_t fsi_depth_write : 1 = 0;
  uint32_t fsi_stencil : 1 = 0;
  // Neither alpha test nor alpha to coverage is on, so an early test may write at once.
  uint32_t fsi_depth_stencil_early : 1 = 0;
  uint32_t unused : 2 = 0;
};
static_assert(sizeof(SystemFlags) == sizeof(uint32_t));

// The stencil state of one face, for the in-shader render backend.
struct EdramStencil {
  uint32_t reference : 8 = 0;
  uint32_t read_mask : 8 = 0;
  uint32_t write_mask : 8 = 0;
  uint32_t unused0 : 8 = 0;

  xenos::CompareFunction function : 3 = {};
  xenos::StencilOp fail_op : 3 = {};
  xenos::StencilOp pass_op : 3 = {};
  xenos::StencilOp depth_fail_op : 3 = {};
  uint32_t unused1 : 20 = 0;
};

// The block of the same name, byte for byte.
struct YuSystemConstants {
  using Float4 = std::array<float, 4>;
  template <typename T>
  using PerTarget = std::array<T, xenos::kMaxColorRenderTargets>;

  SystemFlags flags;
  uint32_t vertex_index_load_address = 0;
  xenos::Endian vertex_index_endian = {};
  // The host index that closes a line loop drawn as a strip; it reads as index 0.
  uint32_t line_loop_closing_index = 0;
  int32_t vertex_base_index = 0;
  uint32_t vertex_index_reset = 0;
  uint32_t compute_memexport_vertex_count = 0;
  std::array<Float4, xenos::kMaxUserClipPlanes> user_clip_planes = {};

  std::array<float, 3> ndc_scale = {};
  float point_vertex_diameter_min = 0.0f;
  std::array<float, 3> ndc_offset = {};
  float point_vertex_diameter_max = 0.0f;
  std::array<float, 2> point_constant_diameter = {};
  std::array<float, 2> point_screen_diameter_to_ndc_radius = {};

  // By texture fetch constant: one bit; one byte of four 2-bit signs; and, two to a word from bits
  // 0 and 12, the swizzle for devices whose image views have none.
  uint32_t textures_resolution_scaled = 0;
  std::array<uint32_t, 8> texture_swizzled_signs = {};
  std::array<uint32_t, 16> texture_swizzles = {};

  float alpha_test_reference = 0.0f;
  // 0 for off, else kAlphaToMaskEnabled and four 2-bit dither offsets.
  uint32_t alpha_to_mask = 0;
  uint32_t edram_32bpp_tile_pitch_dwords_scaled = 0;
  uint32_t edram_depth_base_dwords_scaled = 0;
  // The magnitude multiplies the colour; a negative sign asks for the clamp to `edram_rt_clamp`.
  PerTarget<float> color_exp_bias = {};

  float edram_poly_offset_front_scale = 0.0f;
  float edram_poly_offset_back_scale = 0.0f;
  float edram_poly_offset_front_offset = 0.0f;
  float edram_poly_offset_back_offset = 0.0f;
  EdramStencil edram_stencil_front;
  EdramStencil edram_stencil_back;

  PerTarget<uint32_t> edram_rt_base_dwords_scaled = {};
  // The colour format with its 64-bit and fixed-point flags.
  PerTarget<uint32_t> edram_rt_format_flags = {};
  // RB_BLENDCONTROL without its unused bits.
  PerTarget<uint32_t> edram_rt_blend_factors_ops = {};
  // For both words of a sample: a set bit keeps the stored bit.
  PerTarget<std::array<uint32_t, 2>> edram_rt_keep_mask = {};
  // Lowest colour, lowest alpha, highest colour, highest alpha.
  PerTarget<Float4> edram_rt_clamp = {};
  Float4 edram_blend_constant = {};

  uint32_t vertex_index_min = 0;
  uint32_t vertex_index_max = 0;
  // Read by the host's own tessellation shaders only.
  float tessellation_factor_range_min = 0.0f;
  float tessellation_factor_range_max = 0.0f;
};
static_assert(offsetof(YuSystemConstants, vertex_index_min) == 496);
static_assert(sizeof(YuSystemConstants) == 512);

// The block of the same name: the bool and loop constant registers as they are.
struct YuBoolLoopConstants {
  std::array<uint32_t, xenos::kBoolConstantCount / 32> bool_constants = {};
  std::array<uint32_t, xenos::kLoopConstantCount> loop_constants = {};
};

}  // namespace qor::graphics

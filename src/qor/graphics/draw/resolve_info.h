// A resolve copies a rectangle of EDRAM into a guest texture and may then clear it. These are the
// registers of such a draw, decoded into the words that the copy and clear shaders read.
#pragma once

#include <array>
#include <cstdint>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/guest/registers.h"

namespace qor::memory {
class Memory;
}

namespace qor::graphics::draw_util {

// Resolves cover whole squares of this many pixels.
inline constexpr uint32_t kResolveAlignmentPixels = 8;

// The records below are one word each; ToWord gives it.

struct ResolveEdramInfo {
  // Twice the 32-bit pitch for a 64-bit format.
  uint32_t pitch_tiles : 10 = 0;
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t is_depth : 1 = 0;
  // The tile from which the offsets of ResolveCoordinateInfo count.
  uint32_t base_tiles : 11 = 0;
  // A xenos::ColorRenderTargetFormat or xenos::DepthRenderTargetFormat.
  uint32_t format : 4 = 0;
  uint32_t format_is_64bpp : 1 = 0;
  // Scaled rendering leaves the first half of a guest pixel undrawn; copy its neighbour instead.
  uint32_t fill_half_pixel_offset : 1 = 0;
  uint32_t unused0 : 2 = 0;
};

struct ResolveCoordinateInfo {
  uint32_t edram_offset_x_div_8 : 4 = 0;
  uint32_t edram_offset_y_div_8 : 1 = 0;
  uint32_t width_div_8 : 11 = 0;
  uint32_t draw_resolution_scale_x : 3 = 0;
  uint32_t draw_resolution_scale_y : 3 = 0;
  uint32_t unused0 : 10 = 0;
};

struct ResolveCopyDestCoordinateInfo {
  uint32_t pitch_div_32 : 10 = 0;
  uint32_t height_div_32 : 10 = 0;
  uint32_t offset_x_div_8 : 4 = 0;
  uint32_t offset_y_div_8 : 4 = 0;
  xenos::CopySampleSelect copy_sample_select : 3 = {};
  uint32_t unused0 : 1 = 0;
};

// The push constants of the copy shaders. The scaled shaders read only the relative part.
struct ResolveCopyShaderConstants {
  struct DestRelative {
    ResolveEdramInfo edram_info;
    ResolveCoordinateInfo coordinate_info;
    reg::RB_COPY_DEST_INFO dest_info;
    ResolveCopyDestCoordinateInfo dest_coordinate_info;
  };

  DestRelative dest_relative;
  uint32_t dest_base = 0;
};
static_assert(sizeof(ResolveCopyShaderConstants) == 20);

// The fast kinds copy one sample's bits; the full kinds average, scale and convert.
enum class ResolveCopyShaderIndex : uint32_t {
  kFast32bpp1x2xMSAA,
  kFast32bpp4xMSAA,
  kFast64bpp1x2xMSAA,
  kFast64bpp4xMSAA,
  kFull8bpp,
  kFull16bpp,
  kFull32bpp,
  kFull64bpp,
  kFull128bpp,
  kUnknown,
};

inline constexpr size_t kResolveCopyShaderCount =
    static_cast<size_t>(ResolveCopyShaderIndex::kUnknown);

struct ResolveCopyShaderInfo {
  const char* debug_name;
  // Log2 of the bytes that the shader stores at a time: the alignment of its scaled range.
  uint32_t dest_element_size_log2;
  uint32_t pixels_per_invocation;
};

inline constexpr std::array<ResolveCopyShaderInfo, kResolveCopyShaderCount>
    resolve_copy_shader_info{{
        {"Resolve Copy Fast 32bpp 1x/2xMSAA", 4, 8},
        {"Resolve Copy Fast 32bpp 4xMSAA", 4, 8},
        {"Resolve Copy Fast 64bpp 1x/2xMSAA", 4, 4},
        {"Resolve Copy Fast 64bpp 4xMSAA", 4, 4},
        {"Resolve Copy Full 8bpp", 3, 8},
        {"Resolve Copy Full 16bpp", 3, 4},
        {"Resolve Copy Full 32bpp", 4, 4},
        {"Resolve Copy Full 64bpp", 4, 4},
        {"Resolve Copy Full 128bpp", 4, 2},
    }};

struct ResolveInfo {
  reg::RB_COPY_CONTROL rb_copy_control;

  // In pixels of the source surfaces, whose first tiles follow.
  Scissor rectangle;
  uint32_t depth_surface_base = 0;
  uint32_t color_surface_base = 0;

  ResolveEdramInfo depth_edram_info;
  // All zero when the source is depth.
  ResolveEdramInfo color_edram_info;
  // The width or the height is 0 when there is nothing to copy or clear.
  ResolveCoordinateInfo coordinate_info;
  uint32_t height_div_8 = 0;

  reg::RB_COPY_DEST_INFO copy_dest_info;
  ResolveCopyDestCoordinateInfo copy_dest_coordinate_info;
  // The guest address from which the offsets of `copy_dest_coordinate_info` count.
  uint32_t copy_dest_base = 0;
  // Holds every byte that the copy writes, and starts at or after the base. Empty without a copy.
  uint32_t copy_dest_extent_start = 0;
  uint32_t copy_dest_extent_length = 0;

  uint32_t rb_depth_clear = 0;
  uint32_t rb_color_clear = 0;
  uint32_t rb_color_clear_lo = 0;

  bool IsCopyingDepth() const {
    return rb_copy_control.copy_src_select >= xenos::kMaxColorRenderTargets;
  }
  bool IsClearingDepth() const { return rb_copy_control.depth_clear_enable; }
  bool IsClearingColor() const { return rb_copy_control.color_clear_enable && !IsCopyingDepth(); }
  const ResolveEdramInfo& copy_edram_info() const {
    return IsCopyingDepth() ? depth_edram_info : color_edram_info;
  }

  // kUnknown, with the outputs untouched, when no shader writes the destination's format.
  ResolveCopyShaderIndex GetCopyShader(uint32_t draw_resolution_scale_x,
                                       uint32_t draw_resolution_scale_y,
                                       ResolveCopyShaderConstants& constants,
                                       uint32_t& group_count_x, uint32_t& group_count_y) const;
};

// False, with the reason in the log, for a resolve that cannot be carried out. The two switches
// say that the host keeps k_16_16 and k_16_16_16_16 targets as -1..1 rather than -32..32.
bool GetResolveInfo(const RegisterFile& regs, const memory::Memory& memory,
                    uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y,
                    bool fixed_rg16_truncated_to_minus_1_to_1,
                    bool fixed_rgba16_truncated_to_minus_1_to_1, ResolveInfo& info);

// The tiles under a resolve: `rows` rows, the EDRAM info's pitch apart, of `row_length_used` tiles.
void GetResolveEdramTileSpan(ResolveEdramInfo edram_info, ResolveCoordinateInfo coordinate_info,
                             uint32_t height_div_8, uint32_t& base_tiles, uint32_t& row_length_used,
                             uint32_t& rows);

}  // namespace qor::graphics::draw_util

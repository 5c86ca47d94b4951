/*
 * Plans a resolve, which copies a rectangle of EDRAM to a tiled texture in guest memory.
 * GetResolveInfo takes the rectangle from three vertices, clips and aligns it, then describes the
 * source tiles and after them the destination, whose format depends on the source. GetCopyShader
 * works on the finished result to choose a shader and size its dispatch, and
 * GetResolveEdramTileSpan turns the packed fields back into a range of tiles. Positions are split
 * throughout: whole steps move a base address, and the remainder goes into a small offset field,
 * so both halves must use the same step.
 */
#include "qor/graphics/draw/resolve_info.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/draw/pixel_edge.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/logging/log.h"
#include "qor/memory/memory.h"

namespace qor::graphics::draw_util {
namespace {

using xenos::ColorRenderTargetFormat;
using xenos::CopySampleSelect;
using xenos::MsaaSamples;
using xenos::TextureFormat;

// The shaders' offset fields are small, so the rest of a rectangle's position moves their bases.
// These steps are whole tiles in EDRAM, and whole pages in a texture, for every format.
constexpr uint32_t kEdramBaseStepX = xenos::kEdramTileWidthSamples;
// A step of as many pixels as a tile has sample rows crosses one tile at one sample and two tiles
// with two rows of samples, so no fraction of a tile is lost.
constexpr uint32_t kEdramBaseStepY = xenos::kEdramTileHeightSamples;
// Leaves remainders of 0 to 120 pixels, which are 0 to 15 in the units of eight that the shaders'
// fields hold.
constexpr uint32_t kDestBaseStep = 128;

// A power of two, as LocateDestination builds a mask from it: a base ending in 0x1F is taken as
// 0x10.
constexpr uint32_t kDestAlignment = 16;
// Shader invocations along each side of a group. The dispatch size is derived from it, so it has
// to agree with the copy shaders.
constexpr uint32_t kCopyGroupSize = 8;
// GetDestInfo stops here when it lowers a bias: -30 less 5 becomes -32.
constexpr int32_t kMinExpBias = -32;
// The fixed-point 16-bit formats span -32..32.
constexpr int32_t kFixed16RangeLog2 = 5;

// The copy draw's three corners, in window coordinates.
struct Corners {
  std::array<float, 3> x;
  std::array<float, 3> y;
};

std::optional<Corners> ReadCorners(const RegisterFile& regs, const memory::Memory& memory) {
  // Six floats, or 24 bytes. Only the size is shared with the guest's data, which alternates x and
  // y while Corners keeps them apart.
  constexpr uint32_t kSize = sizeof(Corners);
  const xenos::yu_gpu_vertex_fetch_t fetch = regs.GetVertexFetch(0);
  // All three checks come before the memory is touched: the constant must describe vertices, hold
  // all three corners and lie wholly within physical memory.
  if (fetch.type != xenos::FetchConstantType::kVertex || fetch.size_bytes() < kSize ||
      !xenos::IsInPhysicalMemory(fetch.address_bytes(), kSize)) {
    return std::nullopt;
  }
  const uint8_t* vertices = memory.TranslatePhysical(fetch.address_bytes());
  // PixelAtEdge takes centres to lie at halves. If the guest puts them at whole coordinates,
  // moving the corners by 0.5 covers the same pixels.
  const float to_host_centers =
      regs.Get<reg::PA_SU_VTX_CNTL>().pix_center == xenos::PixelCenter::kZero ? 0.5f : 0.0f;
  const auto read = [&](size_t index) {
    const uint32_t word = LoadLE<uint32_t>(vertices + index * sizeof(float));
    // The swap works on the integer's bits, so it has to happen before they are read as a float.
    return std::bit_cast<float>(xenos::GpuSwap(word, fetch.endian)) + to_host_centers;
  };
  // When enabled, the offset moves the vertices, just as GetScissor moves the window scissor, so
  // that both are in the same coordinates.
  const auto window = regs.Get<reg::PA_SU_SC_MODE_CNTL>().vtx_window_offset_enable
                          ? regs.Get<reg::PA_SC_WINDOW_OFFSET>()
                          : reg::PA_SC_WINDOW_OFFSET{};
  Corners corners;
  for (size_t i = 0; i < corners.x.size(); ++i) {
    corners.x[i] = read(2 * i) + static_cast<float>(window.window_x_offset);
    corners.y[i] = read(2 * i + 1) + static_cast<float>(window.window_y_offset);
  }
  return corners;
}

// The pixels that the corners cover within `low` to `high`, widened to the resolve alignment.
void CoverAxis(const std::array<float, 3>& corners, uint32_t low, uint32_t high, uint32_t& first,
               uint32_t& size) {
  first = size = 0;
  // An empty range must stop here, as PixelAtEdge would return `low` even when it lies past
  // `high`.
  if (low >= high) return;
  // The smallest and largest of three corners bound the whole rectangle, whichever corner is left
  // out and in whatever order they come.
  const auto [near, far] = std::ranges::minmax(corners);
  // Corners at 10.5 and 100.5 give pixels 10 to 100, which widen to 8 to 104: `first` is 8 and
  // `size` is 96.
  const uint32_t begin = PixelAtEdge(near, low, high);
  // `begin` as the lower limit keeps the end from falling before it, so the size cannot wrap.
  const uint32_t end = PixelAtEdge(far, begin, high);
  if (begin == end) return;
  first = AlignDown(begin, kResolveAlignmentPixels);
  // The widening follows the clipping, so the result can pass `high` by up to seven pixels.
  size = AlignUp(end, kResolveAlignmentPixels) - first;
}

Scissor GetRectangle(const RegisterFile& regs, const Corners& corners) {
  const auto surface = regs.Get<reg::RB_SURFACE_INFO>();
  // The registers give a pitch but no height, so the height is that at which the surface has used
  // up all tiles. A pitch of 0 gives a height of 0 and with it an empty rectangle.
  const uint32_t surface_height = edram::SurfaceHeight(
      edram::PitchTiles(surface.surface_pitch, surface.msaa_samples), surface.msaa_samples);
  Scissor scissor;
  GetScissor(regs, scissor);
  Scissor rectangle;
  CoverAxis(corners.x, scissor.left, std::min(scissor.right(), edram::kMaxSurfaceSize),
            rectangle.left, rectangle.width);
  CoverAxis(corners.y, scissor.top, std::min(scissor.bottom(), surface_height), rectangle.top,
            rectangle.height);
  return rectangle;
}

ResolveEdramInfo LocateInEdram(reg::RB_SURFACE_INFO surface, const Scissor& rectangle,
                               uint32_t surface_base, bool is_64bpp) {
  const MsaaSamples samples = surface.msaa_samples;
  const uint32_t pitch = edram::PitchTiles(surface.surface_pitch, samples, is_64bpp);
  // Only whole steps enter the base. GetResolveInfo stores what is left over as offsets, using the
  // same steps.
  const uint32_t x = AlignDown(rectangle.left, kEdramBaseStepX);
  const uint32_t y = AlignDown(rectangle.top, kEdramBaseStepY);
  ResolveEdramInfo info;
  info.pitch_tiles = pitch;
  info.msaa_samples = samples;
  // Both divisions are exact, because x and y are multiples of steps that hold whole tiles. A
  // surface may run past the last tile and go on from the first, hence the wrap.
  info.base_tiles = edram::WrapTile(surface_base + y / edram::TileHeightPixels(samples) * pitch +
                                    x / edram::TileWidthPixels(samples, is_64bpp));
  info.format_is_64bpp = is_64bpp;
  return info;
}

void DescribeSources(const RegisterFile& regs, bool fill_half_pixel, ResolveInfo& info) {
  const auto surface = regs.Get<reg::RB_SURFACE_INFO>();
  const auto depth = regs.Get<reg::RB_DEPTH_INFO>();
  // Depth is described for colour copies as well; the colour part below is filled only when colour
  // is the source.
  info.depth_surface_base = depth.depth_base;
  info.depth_edram_info = LocateInEdram(surface, info.rectangle, depth.depth_base, false);
  info.depth_edram_info.is_depth = 1;
  info.depth_edram_info.format = static_cast<uint32_t>(depth.depth_format);
  info.depth_edram_info.fill_half_pixel_offset = fill_half_pixel;
  if (info.IsCopyingDepth()) return;

  // copy_src_select picks a colour target only once depth is ruled out, so this lookup has to
  // follow the return above.
  const auto color = regs.Get<reg::RB_COLOR_INFO>(
      reg::RB_COLOR_INFO::rt_register_indices[info.rb_copy_control.copy_src_select]);
  info.color_surface_base = color.color_base;
  info.color_edram_info = LocateInEdram(surface, info.rectangle, color.color_base,
                                        xenos::IsColorRenderTargetFormat64bpp(color.color_format));
  info.color_edram_info.format = static_cast<uint32_t>(color.color_format);
  info.color_edram_info.fill_half_pixel_offset = fill_half_pixel;
}

// Names only samples that the surface has, and only one for depth, which cannot be averaged.
CopySampleSelect SanitizeSampleSelect(CopySampleSelect select, MsaaSamples samples, bool is_depth) {
  if (samples == MsaaSamples::k1X) return CopySampleSelect::k0;
  // The comparisons here rely on the order of the enum: single samples first, then pairs, then all
  // four. Codes beyond the last are taken as all four.
  select = std::min(select, CopySampleSelect::k0123);
  if (is_depth && select >= CopySampleSelect::k01) {
    // Depth keeps the first sample of the group that was asked for: k23 becomes k2, while k01 and
    // k0123 become k0.
    select = select == CopySampleSelect::k23 ? CopySampleSelect::k2 : CopySampleSelect::k0;
  }
  if (samples == MsaaSamples::k4X) return select;
  // From here the surface has two samples. 2 and 3 fold onto 0 and 1, and k23 and k0123 onto k01.
  // For depth, k23 has become k2 above and now ends as k0.
  if (select == CopySampleSelect::k2) return CopySampleSelect::k0;
  if (select == CopySampleSelect::k3) return CopySampleSelect::k1;
  return std::min(select, CopySampleSelect::k01);
}

// Tells whether the raw bits of a sample already are a valid texel, so that a copy needs no
// conversion. A pair that is not listed counts as different, which leads to the slower but general
// shaders.
bool HaveSameBits(ColorRenderTargetFormat source, TextureFormat dest) {
  switch (xenos::GetStorageColorFormat(source)) {
    case ColorRenderTargetFormat::k_8_8_8_8:
    case ColorRenderTargetFormat::k_8_8_8_8_GAMMA:
      return dest == TextureFormat::k_8_8_8_8 || dest == TextureFormat::k_8_8_8_8_A ||
             dest == TextureFormat::k_8_8_8_8_AS_16_16_16_16 ||
             dest == TextureFormat::k_8_8_8_8_GAMMA_EDRAM;
    case ColorRenderTargetFormat::k_2_10_10_10:
      return dest == TextureFormat::k_2_10_10_10 ||
             dest == TextureFormat::k_2_10_10_10_AS_16_16_16_16;
    case ColorRenderTargetFormat::k_2_10_10_10_FLOAT:
      return dest == TextureFormat::k_2_10_10_10_FLOAT_EDRAM;
    case ColorRenderTargetFormat::k_16_16:
      return dest == TextureFormat::k_16_16_EDRAM;
    case ColorRenderTargetFormat::k_16_16_16_16:
      return dest == TextureFormat::k_16_16_16_16_EDRAM;
    case ColorRenderTargetFormat::k_16_16_FLOAT:
      return dest == TextureFormat::k_16_16_FLOAT;
    case ColorRenderTargetFormat::k_16_16_16_16_FLOAT:
      return dest == TextureFormat::k_16_16_16_16_FLOAT;
    case ColorRenderTargetFormat::k_32_FLOAT:
      return dest == TextureFormat::k_32_FLOAT;
    case ColorRenderTargetFormat::k_32_32_FLOAT:
      return dest == TextureFormat::k_32_32_FLOAT;
    default:
      return false;
  }
}

// For a depth copy colour_edram_info keeps its initial value, so the result then says nothing
// about the source.
ColorRenderTargetFormat GetColorFormat(const ResolveInfo& info) {
  return static_cast<ColorRenderTargetFormat>(info.color_edram_info.format);
}

reg::RB_COPY_DEST_INFO GetDestInfo(const RegisterFile& regs, const ResolveInfo& info,
                                   bool source_is_truncated) {
  auto dest = regs.Get<reg::RB_COPY_DEST_INFO>();
  if (info.IsCopyingDepth()) {
    const bool is_float =
        regs.Get<reg::RB_DEPTH_INFO>().depth_format == xenos::DepthRenderTargetFormat::kD24FS8;
    // The format that the guest asked for is ignored for depth and follows the depth buffer. Bias
    // and swap are cleared with it, as the bits are copied unchanged.
    dest.copy_dest_format = is_float ? TextureFormat::k_24_8_FLOAT : TextureFormat::k_24_8;
    dest.copy_dest_exp_bias = 0;
    dest.copy_dest_swap = 0;
  } else if (source_is_truncated && !HaveSameBits(GetColorFormat(info), dest.copy_dest_format)) {
    // The host's 1 reaches EDRAM as the largest code, which the copy reads as 32.
    dest.copy_dest_exp_bias = std::max(dest.copy_dest_exp_bias - kFixed16RangeLog2, kMinExpBias);
  }
  // For a truncated source, a bias of 0 has become -5 here, and 32 * 2^-5 brings the copied value
  // back to 1. A copy that keeps the bits has no such step and leaves the bias as the guest set
  // it.
  return dest;
}

uint32_t GetTexelSizeLog2(TextureFormat format) {
  // 4 bytes give 2 and 16 bytes give 4; a size that is no power of two is rounded up first.
  return std::countr_zero(std::bit_ceil(FormatInfo::Get(format)->bytes_per_block()));
}

// The addressing of the tiled texture that a resolve writes.
struct DestLayout {
  bool is_3d;
  // In texels, like the height, and rounded up to whole tiles by LocateDestination.
  uint32_t pitch;
  uint32_t height;
  uint32_t texel_size_log2;

  uint32_t Offset(uint32_t x, uint32_t y, uint32_t z) const {
    return is_3d ? texture_util::GetTiledOffset3D(x, y, z, pitch, height, texel_size_log2)
                 : texture_util::GetTiledOffset2D(x, y, pitch, texel_size_log2);
  }
  // The page of the tile that holds the texel: nothing to its right or below it lies earlier.
  uint32_t LowerBound(uint32_t x, uint32_t y, uint32_t z) const {
    // With tiles of 32 texels, the texel at (40, 70) is looked up as the tile at (32, 64). Texels
    // are not stored row by row within a tile, so the corner texel's own offset would not be a
    // lower bound.
    constexpr uint32_t kTile = xenos::kTextureTileWidthHeight;
    const uint32_t offset =
        Offset(AlignDown(x, kTile), AlignDown(y, kTile), AlignDown(z, xenos::kTextureTileDepth));
    return AlignDown(offset, xenos::kTexturePageSize);
  }
  // `right` and `bottom` are exclusive but `z` is the slice itself, hence the z + 1. The result is
  // the end of the range, relative to the texture.
  uint32_t UpperBound(uint32_t right, uint32_t bottom, uint32_t z) const {
    return is_3d ? texture_util::GetTiledAddressUpperBound3D(right, bottom, z + 1, pitch, height,
                                                             texel_size_log2)
                 : texture_util::GetTiledAddressUpperBound2D(right, bottom, pitch, texel_size_log2);
  }
  // Whether the offsets, which are 32 bits wide, can be trusted down to this row and slice.
  bool IsAddressable(uint32_t bottom, uint32_t z) const {
    // A 3D texture stores groups of kTextureTileDepth slices together, so the rows are those of
    // the whole groups before z plus the current one, each counted for the full depth. The 64-bit
    // type keeps the product from wrapping before it is compared.
    const uint64_t rows = is_3d ? (uint64_t{z / xenos::kTextureTileDepth} * height + bottom) *
                                      xenos::kTextureTileDepth
                                : bottom;
    return (rows * pitch << texel_size_log2) <= xenos::kPhysicalMemorySize;
  }
};

bool LocateDestination(const RegisterFile& regs, ResolveInfo& info) {
  constexpr uint32_t kTile = xenos::kTextureTileWidthHeight;
  const auto size = regs.Get<reg::RB_COPY_DEST_PITCH>();
  const reg::RB_COPY_DEST_INFO dest = info.copy_dest_info;
  const DestLayout layout{.is_3d = dest.copy_dest_array != 0,
                          .pitch = AlignUp<uint32_t>(size.copy_dest_pitch, kTile),
                          .height = AlignUp<uint32_t>(size.copy_dest_height, kTile),
                          .texel_size_log2 = GetTexelSizeLog2(dest.copy_dest_format)};
  const Scissor& area = info.rectangle;
  const uint32_t slice = layout.is_3d ? dest.copy_dest_slice : 0;
  // Must come before any offset is computed: the tiling functions return 32 bits, and a huge pitch
  // or slice would wrap to a small offset that passes the memory check below.
  if (layout.pitch == 0 || !layout.IsAddressable(area.bottom(), slice)) return false;

  const uint32_t texture =
      regs[regno::RB_COPY_DEST_BASE] & xenos::kPhysicalAddressMask & ~(kDestAlignment - 1);
  const uint32_t end = layout.UpperBound(area.right(), area.bottom(), slice);
  // Checks the end of the range from the texture's own base, which also covers the start.
  if (!xenos::IsInPhysicalMemory(texture, end)) return false;
  const uint32_t start = layout.LowerBound(area.left, area.top, slice);
  // The extent runs from the page of the first tile to the upper bound, so it can include bytes
  // that the copy does not write.
  info.copy_dest_extent_start = texture + start;
  info.copy_dest_extent_length = end - start;

  // For a left edge of 200, the base moves to 128 and 72 remains, stored as 9 units of eight.
  const uint32_t offset_x = area.left % kDestBaseStep;
  const uint32_t offset_y = area.top % kDestBaseStep;
  // The slice stays 0 here, since copy_dest_info carries it to the shader separately.
  info.copy_dest_base = texture + layout.Offset(area.left - offset_x, area.top - offset_y, 0);
  ResolveCopyDestCoordinateInfo& coordinates = info.copy_dest_coordinate_info;
  // Nothing is lost in these divisions: the pitch and height are whole tiles, and the rectangle
  // and the step are multiples of eight.
  coordinates.pitch_div_32 = layout.pitch / kTile;
  coordinates.height_div_32 = layout.height / kTile;
  coordinates.offset_x_div_8 = offset_x / kResolveAlignmentPixels;
  coordinates.offset_y_div_8 = offset_y / kResolveAlignmentPixels;
  return true;
}

ResolveCopyShaderIndex ChooseCopyShader(const ResolveInfo& info) {
  using enum ResolveCopyShaderIndex;
  const TextureFormat dest_format = info.copy_dest_info.copy_dest_format;
  // Averaging samples or scaling by an exponent changes the values, so either one rules out a
  // plain copy of the bits, even between matching formats.
  const bool keeps_bits =
      info.copy_dest_coordinate_info.copy_sample_select <= CopySampleSelect::k3 &&
      info.copy_dest_info.copy_dest_exp_bias == 0 &&
      HaveSameBits(GetColorFormat(info), dest_format);
  // Depth takes the fast path regardless of keeps_bits, which was judged by a colour format that
  // means nothing for it.
  if (info.IsCopyingDepth() || keeps_bits) {
    const ResolveEdramInfo& source = info.copy_edram_info();
    const bool is_4x = source.msaa_samples == MsaaSamples::k4X;
    if (source.format_is_64bpp) return is_4x ? kFast64bpp4xMSAA : kFast64bpp1x2xMSAA;
    return is_4x ? kFast32bpp4xMSAA : kFast32bpp1x2xMSAA;
  }
  if (FormatInfo::Get(dest_format)->type != FormatType::kResolvable) return kUnknown;
  // Ordered by the log2 of the texel's bytes: 1 byte picks kFull8bpp, 4 bytes pick entry 2,
  // kFull32bpp, and 16 bytes pick entry 4.
  constexpr std::array kFullBySizeLog2{kFull8bpp, kFull16bpp, kFull32bpp, kFull64bpp, kFull128bpp};
  return kFullBySizeLog2[GetTexelSizeLog2(dest_format)];
}

// Logs the reason and returns false, so that a caller can refuse and return in one expression.
template <typename... Args>
bool Refuse(fmt::format_string<Args...> reason, Args&&... args) {
  QOR_GPU_LOG_ERROR("Invalid resolve: {}", fmt::format(reason, std::forward<Args>(args)...));
  return false;
}

}  // namespace

bool GetResolveInfo(const RegisterFile& regs, const memory::Memory& memory,
                    uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y,
                    bool fixed_rg16_truncated_to_minus_1_to_1,
                    bool fixed_rgba16_truncated_to_minus_1_to_1, ResolveInfo& info) {
  // Starts from a blank result, so an early return leaves no fields from a previous resolve.
  info = ResolveInfo();
  info.rb_copy_control = regs.Get<reg::RB_COPY_CONTROL>();
  info.rb_depth_clear = regs[regno::RB_DEPTH_CLEAR];
  info.rb_color_clear = regs[regno::RB_COLOR_CLEAR];
  info.rb_color_clear_lo = regs[regno::RB_COLOR_CLEAR_LO];

  const xenos::CopyCommand command = info.rb_copy_control.copy_command;
  if (command == xenos::CopyCommand::kConstantOne) return Refuse("copy command 2 is not supported");
  const MsaaSamples samples = regs.Get<reg::RB_SURFACE_INFO>().msaa_samples;
  // The tile arithmetic would treat the fourth code as four samples, so it is turned away before
  // anything is computed from it.
  if (!edram::IsValid(samples)) return Refuse("sample count code 3");
  const std::optional<Corners> corners = ReadCorners(regs, memory);
  if (!corners)
    return Refuse("vertex fetch constant 0 does not hold the rectangle's three corners");
  info.rectangle = GetRectangle(regs, *corners);
  // An empty rectangle is a valid resolve with nothing to do, so it succeeds, with the sources and
  // destination left unset.
  if (info.rectangle.width == 0 || info.rectangle.height == 0) return true;

  ResolveCoordinateInfo& coordinates = info.coordinate_info;
  // The part of the position that LocateInEdram leaves out of the base tile.
  coordinates.edram_offset_x_div_8 =
      info.rectangle.left % kEdramBaseStepX / kResolveAlignmentPixels;
  coordinates.edram_offset_y_div_8 = info.rectangle.top % kEdramBaseStepY / kResolveAlignmentPixels;
  coordinates.width_div_8 = info.rectangle.width / kResolveAlignmentPixels;
  coordinates.draw_resolution_scale_x = draw_resolution_scale_x;
  coordinates.draw_resolution_scale_y = draw_resolution_scale_y;
  info.height_div_8 = info.rectangle.height / kResolveAlignmentPixels;

  // Without scaling, a half-pixel shift leaves no gap of host pixels to fill.
  const bool is_scaled = draw_resolution_scale_x > 1 || draw_resolution_scale_y > 1;
  DescribeSources(regs,
                  is_scaled && IsHalfPixelOffsetApplied(regs) &&
                      FLAGS_resolve_resolution_scale_fill_half_pixel_offset.Get(),
                  info);
  const ColorRenderTargetFormat color_format = GetColorFormat(info);
  // A count of 0 marks a format code with no meaning. This is checked before the format is used to
  // choose a destination or shader.
  if (xenos::GetColorRenderTargetFormatComponentCount(color_format) == 0) {
    return Refuse("unknown color render target format {}", static_cast<uint32_t>(color_format));
  }
  // Nothing is copied, but the sources and clear values are already filled in for the caller. The
  // destination members stay at their initial values.
  if (command == xenos::CopyCommand::kNull) return true;

  const bool is_truncated =
      (color_format == ColorRenderTargetFormat::k_16_16 && fixed_rg16_truncated_to_minus_1_to_1) ||
      (color_format == ColorRenderTargetFormat::k_16_16_16_16 &&
       fixed_rgba16_truncated_to_minus_1_to_1);
  // Needs the source format from DescribeSources, and must precede LocateDestination, which takes
  // the texel size from the resulting format.
  info.copy_dest_info = GetDestInfo(regs, info, is_truncated);
  info.copy_dest_coordinate_info.copy_sample_select =
      SanitizeSampleSelect(info.rb_copy_control.copy_sample_select, samples, info.IsCopyingDepth());
  // The message is logged only if the destination fails, as the right side is not evaluated
  // otherwise.
  return LocateDestination(regs, info) ||
         Refuse("the destination at {:08X} has no pitch or passes the end of memory",
                regs[regno::RB_COPY_DEST_BASE]);
}

ResolveCopyShaderIndex ResolveInfo::GetCopyShader(uint32_t draw_resolution_scale_x,
                                                  uint32_t draw_resolution_scale_y,
                                                  ResolveCopyShaderConstants& constants,
                                                  uint32_t& group_count_x,
                                                  uint32_t& group_count_y) const {
  const ResolveCopyShaderIndex shader = ChooseCopyShader(*this);
  // `constants` and both group counts are left unwritten on this path, so the caller has to check
  // the index first.
  if (shader == ResolveCopyShaderIndex::kUnknown) {
    QOR_GPU_LOG_ERROR("Unsupported resolve destination format {}",
                      FormatInfo::Get(copy_dest_info.copy_dest_format)->name);
    return shader;
  }
  constants = {{copy_edram_info(), coordinate_info, copy_dest_info, copy_dest_coordinate_info},
               copy_dest_base};
  const uint32_t pixels =
      resolve_copy_shader_info[static_cast<size_t>(shader)].pixels_per_invocation;
  // An invocation covers several pixels across but a single row. A 320 by 104 rectangle at scale
  // 2, with 4 pixels to an invocation, takes 640 / 32 = 20 groups across and 208 / 8 = 26 down.
  group_count_x = DivRoundUp(rectangle.width * draw_resolution_scale_x, pixels * kCopyGroupSize);
  group_count_y = DivRoundUp(rectangle.height * draw_resolution_scale_y, kCopyGroupSize);
  return shader;
}

void GetResolveEdramTileSpan(ResolveEdramInfo edram_info, ResolveCoordinateInfo coordinate_info,
                             uint32_t height_div_8, uint32_t& base_tiles, uint32_t& row_length_used,
                             uint32_t& rows) {
  const uint32_t tile_width =
      edram::TileWidthPixels(edram_info.msaa_samples, edram_info.format_is_64bpp);
  const uint32_t tile_height = edram::TileHeightPixels(edram_info.msaa_samples);
  // Relative to the base tile and not to the surface, as these offsets are what remains after
  // whole steps.
  const uint32_t left = coordinate_info.edram_offset_x_div_8 * kResolveAlignmentPixels;
  const uint32_t top = coordinate_info.edram_offset_y_div_8 * kResolveAlignmentPixels;
  const uint32_t right = left + coordinate_info.width_div_8 * kResolveAlignmentPixels;
  const uint32_t bottom = top + height_div_8 * kResolveAlignmentPixels;
  const uint32_t first_column = left / tile_width;
  const uint32_t first_row = top / tile_height;
  // The offset can exceed a tile, so the first tile touched may lie beyond the base. Only this
  // start is wrapped; the rows that follow can still run past the last tile.
  base_tiles =
      edram::WrapTile(edram_info.base_tiles + first_row * edram_info.pitch_tiles + first_column);
  // If a tile is 40 pixels wide, an offset of 48 and a width of 64 end at 112: column 1 is the
  // first and 3 the end, so 2 tiles are used. Successive rows still lie pitch_tiles apart.
  row_length_used = DivRoundUp(right, tile_width) - first_column;
  rows = DivRoundUp(bottom, tile_height) - first_row;
}

}  // namespace qor::graphics::draw_util

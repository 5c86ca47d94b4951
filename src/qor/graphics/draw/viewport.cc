/*
 * Turns the guest's viewport, clipping and surface registers into a host viewport plus a scale and
 * offset to apply in NDC. GetViewportTransform first gathers a scale and offset in guest pixels.
 * GetHostViewportInfo hands them to PlaceAxis for x and y and to PlaceDepth for z, then adjusts
 * the result for the host's y direction, depth order and depth format. No state is kept between
 * calls.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/draw/pixel_edge.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/guest/float_formats.h"

namespace qor::graphics::draw_util {
namespace {

constexpr size_t kX = 0;
constexpr size_t kY = 1;
constexpr size_t kZ = 2;

// What the host allows on one axis, in guest pixels.
struct AxisLimits {
  // A factor, not a size: host pixels for each guest pixel. The caller has already divided it out
  // of max_size.
  uint32_t resolution_scale;
  uint32_t max_size;
  uint32_t surface_size;
};

// The host always clips to its viewport. Where the guest clips too, the viewport is the guest's;
// where it does not, the viewport is the whole surface.
void PlaceAxis(size_t axis, const ViewportTransform& transform, bool guest_clips,
               const AxisLimits& limits, ViewportInfo& info) {
  const float scale = transform.scale[axis];
  const float offset = transform.offset[axis];
  uint32_t first = 0;
  uint32_t end = std::min(limits.surface_size, limits.max_size);
  if (guest_clips) {
    // The scale is half the viewport's size and negative on a flipped axis, so its absolute value
    // gives the edges in ascending order. `first` is then the lower limit for `end`, because the
    // unsigned subtraction below needs end >= first.
    first = PixelAtEdge(offset - std::abs(scale), 0, limits.max_size);
    end = PixelAtEdge(offset + std::abs(scale), first, limits.max_size);
  }
  // Multiplying back cannot pass the host's limit, since the division that gave max_size rounded
  // down: a limit of 8191 at scale 3 gives 2730 guest pixels, or 8190 host pixels.
  info.xy_offset[axis] = first * limits.resolution_scale;
  info.xy_extent[axis] = (end - first) * limits.resolution_scale;
  // An empty axis would divide by zero below, so its NDC scale and offset stay as they were.
  if (end == first) return;

  // Maps guest positions to -1..1 across the chosen pixels and keeps the sign of a flip. With
  // scale 200, offset 100 and pixels 0 to 300, the half extent is 150, the NDC scale 1.33 and the
  // NDC offset -0.33, so a guest 1 lands on 1 and a guest -1 on -1.67, which the host clips.
  const float half_extent = 0.5f * static_cast<float>(end - first);
  info.ndc_scale[axis] = scale / half_extent;
  info.ndc_offset[axis] = (offset - (static_cast<float>(first) + half_extent)) / half_extent;
}

// The comparison is false for NaN, which therefore becomes 0.
float Saturate(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

// The host clips depth to 0..1 in NDC and clamps it to the viewport's range afterwards.
void PlaceDepth(reg::PA_CL_CLIP_CNTL clip, const ViewportTransform& transform,
                bool pixel_shader_writes_depth, ViewportInfo& info) {
  const float scale = transform.scale[kZ];
  const float offset = transform.offset[kZ];
  info.z_min = 0.0f;
  info.z_max = 1.0f;
  // Without clipping the range stays 0..1 and the guest's own depth transform moves into NDC.
  if (clip.clip_disable) {
    info.ndc_scale[kZ] = scale;
    info.ndc_offset[kZ] = offset;
    return;
  }
  // A guest clip space of -1..1 is squeezed into 0..1 here; one that is already 0..1 passes
  // unchanged. The guest's scale and offset then act through z_min and z_max.
  info.ndc_scale[kZ] = clip.dx_clip_space_def ? 1.0f : 0.5f;
  info.ndc_offset[kZ] = clip.dx_clip_space_def ? 0.0f : 0.5f;
  // The guest does not clamp a depth that the pixel shader writes to its viewport.
  if (pixel_shader_writes_depth) return;
  info.z_min = Saturate(clip.dx_clip_space_def ? offset : offset - scale);
  info.z_max = Saturate(offset + scale);
}

// Swapping the bounds and replacing z by 1 - z cancel out. With bounds 1 and 0, a z of 0.25 gives
// 0.75 both before and after.
void MakeDepthRangeAscend(ViewportInfo& info) {
  if (info.z_min <= info.z_max) return;
  std::swap(info.z_min, info.z_max);
  info.ndc_scale[kZ] = -info.ndc_scale[kZ];
  info.ndc_offset[kZ] = 1.0f - info.ndc_offset[kZ];
}

float RoundToFloat24(float depth) {
  return xenos::Float20e4To32(xenos::Float32To20e4(depth, /*round_to_nearest_even=*/true));
}

}  // namespace

bool IsHalfPixelOffsetApplied(const RegisterFile& regs) {
  return regs.Get<reg::PA_SU_VTX_CNTL>().pix_center == xenos::PixelCenter::kZero &&
         FLAGS_half_pixel_offset.Get();
}

ViewportTransform GetViewportTransform(const RegisterFile& regs) {
  const auto enabled = regs.Get<reg::PA_CL_VTE_CNTL>();
  const auto read = [&regs](bool is_enabled, uint32_t index, float neutral) {
    return is_enabled ? regs.Get<float>(index) : neutral;
  };
  // A disabled scale reads as 1 and a disabled offset as 0, so positions that are already in
  // pixels pass through.
  ViewportTransform transform{
      .scale = {read(enabled.vport_x_scale_ena, regno::PA_CL_VPORT_XSCALE, 1.0f),
                read(enabled.vport_y_scale_ena, regno::PA_CL_VPORT_YSCALE, 1.0f),
                read(enabled.vport_z_scale_ena, regno::PA_CL_VPORT_ZSCALE, 1.0f)},
      .offset = {read(enabled.vport_x_offset_ena, regno::PA_CL_VPORT_XOFFSET, 0.0f),
                 read(enabled.vport_y_offset_ena, regno::PA_CL_VPORT_YOFFSET, 0.0f),
                 read(enabled.vport_z_offset_ena, regno::PA_CL_VPORT_ZOFFSET, 0.0f)}};
  if (regs.Get<reg::PA_SU_SC_MODE_CNTL>().vtx_window_offset_enable) {
    const auto window = regs.Get<reg::PA_SC_WINDOW_OFFSET>();
    transform.offset[kX] += static_cast<float>(window.window_x_offset);
    transform.offset[kY] += static_cast<float>(window.window_y_offset);
  }
  if (IsHalfPixelOffsetApplied(regs)) {
    transform.offset[kX] += 0.5f;
    transform.offset[kY] += 0.5f;
  }
  return transform;
}

void GetHostViewportInfo(const RegisterFile& regs, uint32_t draw_resolution_scale_x,
                         uint32_t draw_resolution_scale_y, bool origin_bottom_left, uint32_t x_max,
                         uint32_t y_max, bool allow_reverse_z,
                         reg::RB_DEPTHCONTROL normalized_depth_control, bool convert_z_to_float24,
                         bool full_float24_in_0_to_1, bool pixel_shader_writes_depth,
                         ViewportInfo& viewport_info) {
  const ViewportTransform transform = GetViewportTransform(regs);
  const auto clip = regs.Get<reg::PA_CL_CLIP_CNTL>();
  const auto enabled = regs.Get<reg::PA_CL_VTE_CNTL>();
  const auto surface = regs.Get<reg::RB_SURFACE_INFO>();
  const uint32_t surface_height = edram::SurfaceHeight(
      edram::PitchTiles(surface.surface_pitch, surface.msaa_samples), surface.msaa_samples);

  ViewportInfo info;
  // Without a viewport scale there is no guest rectangle to clip to: the neutral 1 would make one
  // that is two pixels wide. Both resolution scales must be nonzero.
  PlaceAxis(kX, transform, !clip.clip_disable && enabled.vport_x_scale_ena,
            {draw_resolution_scale_x, x_max / draw_resolution_scale_x, surface.surface_pitch},
            info);
  PlaceAxis(kY, transform, !clip.clip_disable && enabled.vport_y_scale_ena,
            {draw_resolution_scale_y, y_max / draw_resolution_scale_y, surface_height}, info);
  // PlaceAxis puts NDC -1 at the first row; here the first row must be at +1.
  if (origin_bottom_left) {
    info.ndc_scale[kY] = -info.ndc_scale[kY];
    info.ndc_offset[kY] = -info.ndc_offset[kY];
  }

  PlaceDepth(clip, transform, pixel_shader_writes_depth, info);
  if (!allow_reverse_z) MakeDepthRangeAscend(info);
  if (normalized_depth_control.z_enable &&
      regs.Get<reg::RB_DEPTH_INFO>().depth_format == xenos::DepthRenderTargetFormat::kD24FS8) {
    // Rounding comes before halving, so that each bound is the host's half of an exact 20e4 value.
    // Halving fits the format's range of almost 2 into 0..1, so a bound of 1 becomes 0.5.
    for (float* bound : {&info.z_min, &info.z_max}) {
      // A converted depth that the host clamps to a bound must still be a 20e4 value.
      if (convert_z_to_float24) *bound = RoundToFloat24(*bound);
      if (full_float24_in_0_to_1) *bound *= 0.5f;
    }
  }
  viewport_info = info;
}

}  // namespace qor::graphics::draw_util

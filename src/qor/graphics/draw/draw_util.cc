/*
 * Works out from the guest's registers what one draw can rasterize, which depth, colour and offset
 * state matters to it, where it is clipped and what memory its shaders export to. The EDRAM mode
 * governs much of this: outside the two drawing modes there is no rasterization, colour mask or
 * depth control to speak of. The pixel shader decision builds on the normalized colour mask, so a
 * target that the mask blocks does not count as a use. Nothing is kept between calls; only
 * AddMemExportRanges extends a list, which belongs to its caller.
 */
#include "qor/graphics/draw/draw_util.h"

#include <algorithm>

#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/shader/shader.h"

namespace qor::graphics::draw_util {
namespace {

using xenos::EdramMode;
using xenos::PrimitiveType;

EdramMode GetEdramMode(const RegisterFile& regs) {
  return regs.Get<reg::RB_MODECONTROL>().edram_mode;
}

bool IsDrawingMode(EdramMode mode) {
  return mode == EdramMode::kColorDepth || mode == EdramMode::kDepthOnly;
}

// An alpha test that passes everything drops no samples, so enabling it is not enough.
bool AlphaAffectsCoverage(reg::RB_COLORCONTROL control) {
  return control.alpha_to_mask_enable ||
         (control.alpha_test_enable && control.alpha_func != xenos::CompareFunction::kAlways);
}

}  // namespace

// The output path counts only for an explicit major mode; with any other, the draw is not
// tessellated whatever path_select says.
bool IsTessellationEnabled(const RegisterFile& regs) {
  const auto initiator = regs.Get<reg::VGT_DRAW_INITIATOR>();
  return xenos::IsMajorModeExplicit(initiator.major_mode, initiator.prim_type) &&
         regs.Get<reg::VGT_OUTPUT_PATH_CNTL>().path_select ==
             xenos::VGTOutputPath::kTessellationEnable;
}

bool IsPrimitivePolygonal(const RegisterFile& regs) {
  switch (regs.Get<reg::VGT_DRAW_INITIATOR>().prim_type) {
    case PrimitiveType::kTriangleList:
    case PrimitiveType::kTriangleFan:
    case PrimitiveType::kTriangleStrip:
    case PrimitiveType::kTriangleWithFlags:
    case PrimitiveType::kQuadList:
    case PrimitiveType::kQuadStrip:
    case PrimitiveType::kPolygon:
      return true;
    // Patches become triangles only through tessellation, so without it they have no faces to cull
    // or offset.
    case PrimitiveType::kTrianglePatch:
    case PrimitiveType::kQuadPatch:
      return IsTessellationEnabled(regs);
    // Points end up here, so face culling and the front and back offset switches do not apply to
    // them.
    default:
      return false;
  }
}

bool IsPrimitiveLine(const RegisterFile& regs) {
  switch (regs.Get<reg::VGT_DRAW_INITIATOR>().prim_type) {
    case PrimitiveType::kLineList:
    case PrimitiveType::kLineStrip:
    case PrimitiveType::kLineLoop:
    case PrimitiveType::k2DLineStrip:
      return true;
    case PrimitiveType::kLinePatch:
      return IsTessellationEnabled(regs);
    default:
      return false;
  }
}

bool IsRasterizationPotentiallyDone(const RegisterFile& regs, bool primitive_polygonal) {
  const auto mode = regs.Get<reg::PA_SU_SC_MODE_CNTL>();
  // Culling both faces empties the draw only if it has faces; lines and points pass the last test
  // even with both cull bits set.
  return IsDrawingMode(GetEdramMode(regs)) &&
         regs.Get<reg::SQ_PROGRAM_CNTL>().vs_export_mode !=
             xenos::VertexShaderExportMode::kMultipass &&
         regs.Get<reg::RB_SURFACE_INFO>().surface_pitch != 0 &&
         !(primitive_polygonal && mode.cull_front && mode.cull_back);
}

bool IsPixelShaderNeededWithRasterization(const Shader& shader, const RegisterFile& regs,
                                          bool include_memory_export) {
  // In depth-only mode too the answer is false, before kills, depth writes or exports are looked
  // at.
  if (GetEdramMode(regs) != EdramMode::kColorDepth) return false;
  if (shader.kills() || shader.writes_depth()) return true;
  if (include_memory_export && shader.memexport_data_written() != 0) return true;
  const uint32_t targets = shader.writes_color_targets();
  // Coverage comes from the alpha of target 0 alone, hence bit 0. It matters even if the colour
  // mask blocks that target, so this test precedes the mask.
  if ((targets & 1) != 0 && AlphaAffectsCoverage(regs.Get<reg::RB_COLORCONTROL>())) return true;
  return GetNormalizedColorMask(regs, targets) != 0;
}

reg::RB_DEPTHCONTROL GetNormalizedDepthControl(const RegisterFile& regs) {
  if (!IsDrawingMode(GetEdramMode(regs))) return reg::RB_DEPTHCONTROL();
  auto control = regs.Get<reg::RB_DEPTHCONTROL>();
  // A test that passes everything and writes no depth does nothing. Only z_enable is cleared, so
  // the other fields, stencil included, still hold the guest's values.
  if (!control.z_write_enable && control.zfunc == xenos::CompareFunction::kAlways) {
    control.z_enable = 0;
  }
  return control;
}

uint32_t GetNormalizedColorMask(const RegisterFile& regs, uint32_t pixel_shader_color_targets) {
  if (GetEdramMode(regs) != EdramMode::kColorDepth) return 0;
  uint32_t normalized = 0;
  for (uint32_t target = 0; target < xenos::kMaxColorRenderTargets; ++target) {
    if (((pixel_shader_color_targets >> target) & 1) == 0) continue;
    const auto info = regs.Get<reg::RB_COLOR_INFO>(reg::RB_COLOR_INFO::rt_register_indices[target]);
    // A format with two components gives 0b0011.
    const uint32_t present =
        (1u << xenos::GetColorRenderTargetFormatComponentCount(info.color_format)) - 1;
    const uint32_t written = GetTargetColorMask(regs[regno::RB_COLOR_MASK], target) & present;
    // With two components, a mask of 0b0001 becomes 0b1101 and 0b0011 becomes 0b1111. A mask of
    // 0b1100 reaches no component that exists, so the target stays at 0 and counts as unwritten.
    if (written != 0) normalized |= (written | (0b1111 & ~present)) << (4 * target);
  }
  return normalized;
}

void GetPreferredFacePolygonOffset(const RegisterFile& regs, bool primitive_polygonal, float& scale,
                                   float& offset) {
  const auto mode = regs.Get<reg::PA_SU_SC_MODE_CNTL>();
  scale = 0.0f;
  offset = 0.0f;
  // Primitives without faces have an enable bit of their own but share the front's scale and
  // offset registers. A culled front face is passed over, as its offset would reach no pixel.
  if (primitive_polygonal ? mode.poly_offset_front_enable && !mode.cull_front
                          : mode.poly_offset_para_enable) {
    scale = regs.Get<float>(regno::PA_SU_POLY_OFFSET_FRONT_SCALE);
    offset = regs.Get<float>(regno::PA_SU_POLY_OFFSET_FRONT_OFFSET);
  }
  const bool back_has_offset =
      primitive_polygonal && mode.poly_offset_back_enable && !mode.cull_back;
  // Compares the values and not the enable bit, so a front offset that is enabled but zero also
  // gives way to the back's.
  if (back_has_offset && scale == 0.0f && offset == 0.0f) {
    scale = regs.Get<float>(regno::PA_SU_POLY_OFFSET_BACK_SCALE);
    offset = regs.Get<float>(regno::PA_SU_POLY_OFFSET_BACK_OFFSET);
  }
}

void GetScissor(const RegisterFile& regs, Scissor& scissor, bool clamp_to_surface_pitch) {
  const auto window_tl = regs.Get<reg::PA_SC_WINDOW_SCISSOR_TL>();
  const auto window_br = regs.Get<reg::PA_SC_WINDOW_SCISSOR_BR>();
  const auto screen_tl = regs.Get<reg::PA_SC_SCREEN_SCISSOR_TL>();
  const auto screen_br = regs.Get<reg::PA_SC_SCREEN_SCISSOR_BR>();
  // The offset moves the window scissor only; the screen scissor is used as it stands.
  const auto shift = window_tl.window_offset_disable ? reg::PA_SC_WINDOW_OFFSET{}
                                                     : regs.Get<reg::PA_SC_WINDOW_OFFSET>();

  // The 0 keeps a negative offset from wrapping in the unsigned result: a left edge of 16 moved by
  // -32 starts at 0.
  const int32_t left =
      std::max<int32_t>({window_tl.tl_x + shift.window_x_offset, screen_tl.tl_x, 0});
  const int32_t top =
      std::max<int32_t>({window_tl.tl_y + shift.window_y_offset, screen_tl.tl_y, 0});
  // May be negative or lie before `left`, so it stays signed until the width is known.
  int32_t right = std::min<int32_t>(window_br.br_x + shift.window_x_offset, screen_br.br_x);
  const int32_t bottom = std::min<int32_t>(window_br.br_y + shift.window_y_offset, screen_br.br_y);
  if (clamp_to_surface_pitch) {
    right = std::min<int32_t>(right, regs.Get<reg::RB_SURFACE_INFO>().surface_pitch);
  }
  scissor.left = left;
  scissor.top = top;
  // An empty intersection, such as left 100 and right 80, gives a width of 0 and not a huge
  // unsigned number.
  scissor.width = std::max(right - left, 0);
  scissor.height = std::max(bottom - top, 0);
}

void AddMemExportRanges(const RegisterFile& regs, const Shader& shader,
                        std::vector<MemExportRange>& ranges) {
  // Each stage sees the float constants through a window, and the shader's constant numbers count
  // from its base.
  const uint32_t window = shader.type() == xenos::ShaderType::kVertex
                              ? regs.Get<reg::SQ_VS_CONST>().base
                              : regs.Get<reg::SQ_PS_CONST>().base;
  for (const uint32_t constant : shader.memexport_stream_constants()) {
    // A window near the end of the register file can carry a constant past it, where there is
    // nothing to read.
    if (window + constant >= xenos::kFloatConstantCount) continue;
    const auto stream = regs.GetMemExportStream(window + constant);
    const FormatInfo& format = *FormatInfo::Get(stream.format);
    // Shaders write nothing for a constant that is no stream or for a format that is no colour.
    if (!stream.has_markers() || format.type != FormatType::kResolvable) continue;
    // The base counts dwords and the size counts bytes: 100 elements of 8 bytes make 800.
    const MemExportRange range{stream.base_address, stream.index_count * format.bytes_per_block()};
    if (range.size_bytes == 0) continue;

    const auto same_base =
        std::ranges::find(ranges, range.base_address_dwords, &MemExportRange::base_address_dwords);
    if (same_base == ranges.end()) {
      ranges.push_back(range);
    } else {
      // Streams of 256 and 1024 bytes at one base become a single range of 1024. Ranges with
      // different bases stay separate even if they overlap.
      same_base->size_bytes = std::max(same_base->size_bytes, range.size_bytes);
    }
  }
}

}  // namespace qor::graphics::draw_util

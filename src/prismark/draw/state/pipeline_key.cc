/*
 * Turns the guest's registers and the draw's host targets into the state a pipeline is made from.
 * FillPipelineState goes through targets and blending, rasterizer, depth bias, and depth with
 * stencil, and each step fills fields of its own. What a step skips keeps the value it had in the
 * state. The draw's targets, its depth control and whether it is polygonal must be known
 * beforehand, and the reference target must not be null.
 */
#include "prismark/draw/state/pipeline_key.h"

#include <algorithm>
#include <cmath>

namespace prismark {
namespace {

namespace draw_util = qor::graphics::draw_util;
namespace reg = qor::graphics::reg;
namespace regno = qor::graphics::regno;
namespace xenos = qor::graphics::xenos;

struct FactorRow {
  xenos::BlendFactor guest;
  gfx::BlendFactor color;
  gfx::BlendFactor alpha;
};

// The alpha half of a blend takes the alpha counterpart of a colour factor: kSrcColor stays
// kSrcColor for colour but becomes kSrcAlpha for alpha. A factor missing from the table counts as
// zero.
gfx::BlendFactor BlendFactor(xenos::BlendFactor guest, bool for_alpha) {
  using Guest = xenos::BlendFactor;
  using enum gfx::BlendFactor;
  static constexpr FactorRow kRows[] = {
      {Guest::kZero, kZero, kZero},
      {Guest::kOne, kOne, kOne},
      {Guest::kSrcAlpha, kSrcAlpha, kSrcAlpha},
      {Guest::kOneMinusSrcAlpha, kOneMinusSrcAlpha, kOneMinusSrcAlpha},
      {Guest::kSrcColor, kSrcColor, kSrcAlpha},
      {Guest::kOneMinusSrcColor, kOneMinusSrcColor, kOneMinusSrcAlpha},
      {Guest::kDstColor, kDstColor, kDstAlpha},
      {Guest::kOneMinusDstColor, kOneMinusDstColor, kOneMinusDstAlpha},
      {Guest::kDstAlpha, kDstAlpha, kDstAlpha},
      {Guest::kOneMinusDstAlpha, kOneMinusDstAlpha, kOneMinusDstAlpha},
      {Guest::kConstantColor, kConstantColor, kConstantAlpha},
      {Guest::kOneMinusConstantColor, kOneMinusConstantColor, kOneMinusConstantAlpha},
      {Guest::kConstantAlpha, kConstantAlpha, kConstantAlpha},
      {Guest::kOneMinusConstantAlpha, kOneMinusConstantAlpha, kOneMinusConstantAlpha},
      {Guest::kSrcAlphaSaturate, kSrcAlphaSaturate, kSrcAlphaSaturate},
  };
  const FactorRow* row = std::ranges::find(kRows, guest, &FactorRow::guest);
  if (row == std::end(kRows)) return kZero;
  return for_alpha ? row->alpha : row->color;
}

gfx::BlendOp BlendOperation(xenos::BlendOp guest) {
  using enum gfx::BlendOp;
  // The guest's number is the index, so the order matters. Numbers 5 to 7 fall back to adding,
  // which keeps all eight within the table.
  constexpr gfx::BlendOp kOperations[] = {kAdd, kSubtract, kMin, kMax, kReverseSubtract,
                                          kAdd, kAdd,      kAdd};
  return kOperations[static_cast<uint32_t>(guest)];
}

// One times the source plus zero times the target is just the source, the same result as without
// blending.
bool PassesThrough(gfx::BlendFactor source, gfx::BlendFactor dest, gfx::BlendOp operation) {
  return source == gfx::BlendFactor::kOne && dest == gfx::BlendFactor::kZero &&
         operation == gfx::BlendOp::kAdd;
}

PipelineState::Blend GetBlend(reg::RB_BLENDCONTROL control, uint8_t write_mask,
                              bool coverage_as_blend) {
  using enum gfx::BlendFactor;
  const PipelineState::Blend blend{.enable = true,
                                   .src_color = BlendFactor(control.color_srcblend, false),
                                   .dst_color = BlendFactor(control.color_destblend, false),
                                   .color_op = BlendOperation(control.color_comb_fcn),
                                   .src_alpha = BlendFactor(control.alpha_srcblend, true),
                                   .dst_alpha = BlendFactor(control.alpha_destblend, true),
                                   .alpha_op = BlendOperation(control.alpha_comb_fcn),
                                   .write_mask = write_mask};
  // A draw that really blends, in colour or in alpha, keeps its own blend even when coverage is to
  // be blended.
  if (!PassesThrough(blend.src_color, blend.dst_color, blend.color_op) ||
      !PassesThrough(blend.src_alpha, blend.dst_alpha, blend.alpha_op)) {
    return blend;
  }
  if (!coverage_as_blend) return {.write_mask = write_mask};
  // Alpha stands in for the share of covered samples: at 0.25 the pixel takes a quarter of the new
  // colour and keeps three quarters of the old.
  return {true,      kSrcAlpha,         kOneMinusSrcAlpha,  gfx::BlendOp::kAdd,
          kSrcAlpha, kOneMinusSrcAlpha, gfx::BlendOp::kAdd, write_mask};
}

void FillTargets(const DrawContext& draw, PipelineState& state) {
  if (draw.depth) state.depth_format = draw.depth->format;
  state.samples = draw.reference->samples;
  for (uint32_t i = 0; i < draw.colors.size(); ++i) {
    if (!draw.colors[i]) continue;
    // The count reaches to the last target in use, gaps included: with targets 0 and 2 it ends at
    // 3, and slot 1 is left untouched.
    state.color_count = i + 1;
    state.color_formats[i] = draw.colors[i]->format;
    state.blend[i] =
        GetBlend(draw.regs.Get<reg::RB_BLENDCONTROL>(reg::RB_BLENDCONTROL::rt_register_indices[i]),
                 draw_util::GetTargetColorMask(draw.color_mask, i), draw.coverage_as_blend);
  }
}

// A face counts only if it is not culled and its polygon type comes before triangles. One such
// face is enough to make the whole draw wireframe.
bool DrawsOutlines(reg::PA_SU_SC_MODE_CNTL mode) {
  return mode.poly_mode == xenos::PolygonModeEnable::kDualMode &&
         ((!mode.cull_front && mode.polymode_front_ptype < xenos::PolygonType::kTriangles) ||
          (!mode.cull_back && mode.polymode_back_ptype < xenos::PolygonType::kTriangles));
}

void FillRaster(const DrawContext& draw, const gfx::DeviceFeatures& features,
                PipelineState& state) {
  // Clipping goes off only if the device can clamp depth instead; otherwise it stays on against
  // the guest's wish.
  state.depth_clip = !(draw.regs.Get<reg::PA_CL_CLIP_CNTL>().clip_disable && features.depth_clamp);
  if (!draw.polygonal) return;
  const auto mode = draw.regs.Get<reg::PA_SU_SC_MODE_CNTL>();
  if (mode.cull_front) state.cull = gfx::CullMode::kFront;
  if (mode.cull_back) state.cull = gfx::CullMode::kBack;
  state.front_counter_clockwise = !mode.face;
  state.wireframe = features.wireframe && DrawsOutlines(mode);
}

// In steps of the host's depth. One step of 20e4 depth spans eight of a 32-bit float's.
int32_t GetDepthBias(float offset, bool float24) {
  // NaN has no integer value to convert to, so it means no bias.
  if (std::isnan(offset)) return 0;
  // Just below 1.0 a 20e4 depth moves in steps of 2^-21 and a 32-bit float in steps of 2^-24,
  // hence the eight. Rounding up keeps a tiny offset from vanishing: 1e-9 becomes 8 steps for
  // float24 and 1 step for 24-bit integer depth.
  const double steps = float24 ? std::ceil(std::abs(offset) * double{1 << 21}) * 8
                               : std::ceil(std::abs(offset) * double{(1 << 24) - 1});
  // The limit is applied before the cast, because converting a double outside the range of int32_t
  // is undefined. The sign that `abs` removed comes back here, so -1e-9 gives -8 or -1.
  return static_cast<int32_t>(std::copysign(std::min<double>(steps, INT32_MAX), offset));
}

void FillDepthBias(const DrawContext& draw, PipelineState& state) {
  float scale, offset;
  draw_util::GetPreferredFacePolygonOffset(draw.regs, draw.polygonal, scale, offset);
  state.depth_bias = GetDepthBias(offset, draw.regs.Get<reg::RB_DEPTH_INFO>().depth_format ==
                                              xenos::DepthRenderTargetFormat::kD24FS8);
  // The bias follows the slope from one pixel to the next, which shrinks as the target is scaled
  // up, so the factor grows with the scale. The larger axis decides: scales of 2 and 1.5 multiply
  // by 2.
  state.slope_scaled_depth_bias = scale * xenos::kPolygonOffsetScaleSubpixelUnit *
                                  std::max(draw.reference->scale.x, draw.reference->scale.y);
}

PipelineState::StencilFace Face(xenos::StencilOp fail, xenos::StencilOp depth_fail,
                                xenos::StencilOp pass, xenos::CompareFunction function) {
  return {PipelineState::Encode(fail), PipelineState::Encode(depth_fail),
          PipelineState::Encode(pass), PipelineState::Encode(function)};
}

void FillDepthStencil(const DrawContext& draw, PipelineState& state) {
  // Without a depth target a blank control replaces the draw's own, so nothing the guest left in
  // it reaches the state.
  const auto control = draw.depth ? draw.depth_control : reg::RB_DEPTHCONTROL();
  state.depth_test = control.z_enable;
  state.depth_write = control.z_enable && control.z_write_enable;
  // With the test off the comparison is fixed, so draws that differ only in an unused `zfunc` get
  // the same state.
  state.depth_function =
      PipelineState::Encode(control.z_enable ? control.zfunc : xenos::CompareFunction::kAlways);
  // Leaving here keeps masks and operations of a disabled stencil out of the state, for the same
  // reason.
  if (!control.stencil_enable) return;

  const reg::RB_STENCILREFMASK masks = GetStencilMasks(draw);
  state.stencil_test = true;
  state.stencil_read_mask = masks.stencilmask;
  state.stencil_write_mask = masks.stencilwritemask;
  state.front =
      Face(control.stencilfail, control.stencilzfail, control.stencilzpass, control.stencilfunc);
  // Only polygons have a back face. Without settings of its own, the back repeats the front.
  state.back = control.backface_enable && draw.polygonal
                   ? Face(control.stencilfail_bf, control.stencilzfail_bf, control.stencilzpass_bf,
                          control.stencilfunc_bf)
                   : state.front;
}

}  // namespace

std::optional<gfx::Topology> GetTopology(xenos::PrimitiveType host_type) {
  switch (host_type) {
    case xenos::PrimitiveType::kPointList:
      return gfx::Topology::kPointList;
    case xenos::PrimitiveType::kLineList:
      return gfx::Topology::kLineList;
    case xenos::PrimitiveType::kLineStrip:
      return gfx::Topology::kLineStrip;
    case xenos::PrimitiveType::kTriangleList:
      return gfx::Topology::kTriangleList;
    case xenos::PrimitiveType::kTriangleStrip:
      return gfx::Topology::kTriangleStrip;
    // Other types have no counterpart in this mapping, and the caller must handle the empty
    // result.
    default:
      return std::nullopt;
  }
}

void FillPipelineState(DrawContext& draw, const gfx::DeviceFeatures& features) {
  FillTargets(draw, draw.state);
  FillRaster(draw, features, draw.state);
  FillDepthBias(draw, draw.state);
  FillDepthStencil(draw, draw.state);
}

// The state has one pair of masks for both faces, so one register must serve. The front's is used
// unless front faces are culled and the back has settings of its own, since then only back faces
// can be drawn.
reg::RB_STENCILREFMASK GetStencilMasks(const DrawContext& draw) {
  const bool back_only = draw.polygonal && draw.depth_control.backface_enable &&
                         draw.regs.Get<reg::PA_SU_SC_MODE_CNTL>().cull_front;
  return draw.regs.Get<reg::RB_STENCILREFMASK>(back_only ? regno::RB_STENCILREFMASK_BF
                                                         : regno::RB_STENCILREFMASK);
}

}  // namespace prismark

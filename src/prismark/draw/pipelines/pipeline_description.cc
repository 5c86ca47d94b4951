/*
 * Checks a pipeline state against what the device can take, and turns it into the description from
 * which the pipeline is created. DescribePipeline checks nothing itself, so a state that may hold
 * bad values has to pass IsUsable first. The two agree on what matters: whatever DescribePipeline
 * decodes from a code, IsUsable has checked to be in range.
 */
#include "prismark/draw/pipelines/pipeline_description.h"

#include <algorithm>
#include <cmath>

namespace prismark {
namespace {

// Zero is not a code, so a zeroed field is refused just as 9 is.
bool IsCode(PipelineState::Code code) { return code >= 1 && code <= 8; }

bool IsFaceUsable(const PipelineState::StencilFace& face) {
  return IsCode(face.fail) && IsCode(face.depth_fail) && IsCode(face.pass) && IsCode(face.function);
}

// The largest of the four factors stands for them all in one comparison. `enable` is not
// consulted, so a target without blending needs valid values too.
bool IsBlendUsable(const PipelineState::Blend& blend) {
  return std::max({blend.src_color, blend.dst_color, blend.src_alpha, blend.dst_alpha}) <=
             gfx::BlendFactor::kSrcAlphaSaturate &&
         std::max(blend.color_op, blend.alpha_op) <= gfx::BlendOp::kMax &&
         blend.write_mask <= gfx::kWriteAll;
}

bool AreTargetsUsable(const PipelineState& state, const gfx::RenderDevice& device) {
  const auto absent_or = [&device](gfx::Format format, gfx::Bind bind) {
    return format == gfx::Format::kUnknown || device.SupportsFormat(format, bind);
  };
  for (uint32_t i = 0; i < state.color_formats.size(); ++i) {
    const gfx::Format format = state.color_formats[i];
    // With a `color_count` of 2, a format in entry 2 or later is refused. An unknown format below
    // the count is allowed, as a target left empty.
    if (i >= state.color_count && format != gfx::Format::kUnknown) return false;
    if (!absent_or(format, gfx::Bind::kRenderTarget)) return false;
  }
  // Host targets have one sample.
  return state.color_count <= gfx::kMaxRenderTargets && state.samples == 1 &&
         absent_or(state.depth_format, gfx::Bind::kDepthStencil);
}

bool IsRasterUsable(const PipelineState& state, const gfx::DeviceFeatures& features) {
  // Wireframe needs its device feature, and so does turning depth clipping off. A NaN or infinite
  // slope bias is refused.
  return state.topology <= gfx::Topology::kTriangleStrip && state.cull <= gfx::CullMode::kBack &&
         (!state.wireframe || features.wireframe) && (state.depth_clip || features.depth_clamp) &&
         std::isfinite(state.slope_scaled_depth_bias);
}

gfx::StencilFace Describe(const PipelineState::StencilFace& face) {
  constexpr auto operation = PipelineState::Decode<gfx::StencilOp>;
  return {operation(face.fail), operation(face.depth_fail), operation(face.pass),
          PipelineState::Decode<gfx::CompareFunction>(face.function)};
}

gfx::BlendState Describe(const PipelineState::Blend& blend) {
  // Without blending only the write mask is passed on; the factors and operations keep their
  // defaults.
  if (!blend.enable) return {.write_mask = blend.write_mask};
  // The values are given by position, so they must stay in the order of the fields of
  // gfx::BlendState.
  return {true,           blend.src_color, blend.dst_color,
          blend.color_op, blend.src_alpha, blend.dst_alpha,
          blend.alpha_op, blend.write_mask};
}

gfx::DepthStencilState DescribeDepthStencil(const PipelineState& state) {
  gfx::DepthStencilState desc{
      .depth_test = state.depth_test != 0,
      .depth_write = state.depth_write != 0,
      .depth_function = PipelineState::Decode<gfx::CompareFunction>(state.depth_function)};
  // The face codes are decoded only with the stencil test on, which is also the only case in which
  // IsUsable checks them.
  if (state.stencil_test) {
    desc.stencil_test = true;
    desc.stencil_read_mask = state.stencil_read_mask;
    desc.stencil_write_mask = state.stencil_write_mask;
    desc.front = Describe(state.front);
    desc.back = Describe(state.back);
  }
  return desc;
}

}  // namespace

// The depth function is checked even with the depth test off, since DescribeDepthStencil decodes
// it in either case.
bool IsUsable(const PipelineState& state, const gfx::RenderDevice& device) {
  return AreTargetsUsable(state, device) && IsRasterUsable(state, device.features()) &&
         IsCode(state.depth_function) &&
         (!state.stencil_test || (IsFaceUsable(state.front) && IsFaceUsable(state.back))) &&
         std::ranges::all_of(state.blend, IsBlendUsable);
}

gfx::GraphicsPipelineDesc DescribePipeline(const PipelineState& state) {
  gfx::GraphicsPipelineDesc desc{
      .vertex_shader = state.vertex_shader,
      .pixel_shader = state.pixel_shader,
      .targets = {state.color_formats, state.depth_format, state.samples},
      .topology = state.topology,
      .raster = {.cull = state.cull,
                 .front_counter_clockwise = state.front_counter_clockwise != 0,
                 .wireframe = state.wireframe != 0,
                 .depth_clip = state.depth_clip != 0,
                 .scissor_test = true,
                 .depth_bias = state.depth_bias,
                 .slope_scaled_depth_bias = state.slope_scaled_depth_bias},
      .depth_stencil = DescribeDepthStencil(state)};
  for (size_t i = 0; i < state.blend.size(); ++i) desc.blend[i] = Describe(state.blend[i]);
  return desc;
}

}  // namespace prismark

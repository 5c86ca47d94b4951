/*
 * Translates guest register values into the state that is set apart from the pipeline, and hands
 * it to the tracker of bound state. The viewport comes ready-made from the draw, while the scissor
 * and the rest are read from the registers here. The viewport and the scissor are set on every
 * path, and the rest only with host render targets.
 */
#include "qor/graphics/vulkan/processor/dynamic_state.h"

#include <algorithm>

namespace qor::graphics::vulkan {
namespace {

VkViewport GetViewport(const draw_util::ViewportInfo& info) {
  const auto [x, y] = info.xy_offset;
  const auto [width, height] = info.xy_extent;
  // Vulkan has no empty viewport, but one may lie outside the framebuffer.
  if (width == 0 || height == 0) return {-1.0f, -1.0f, 1.0f, 1.0f, info.z_min, info.z_max};
  return {static_cast<float>(x),
          static_cast<float>(y),
          static_cast<float>(width),
          static_cast<float>(height),
          info.z_min,
          info.z_max};
}

// The guest's scissor is in unscaled pixels, so offset and size are both multiplied: left 10 and
// width 100 at a scale of 2 give 20 and 200.
VkRect2D GetScissor(const RegisterFile& regs, const RenderTargetConfig& targets) {
  draw_util::Scissor scissor;
  draw_util::GetScissor(regs, scissor);
  return {{static_cast<int32_t>(scissor.left * targets.scale_x),
           static_cast<int32_t>(scissor.top * targets.scale_y)},
          {scissor.width * targets.scale_x, scissor.height * targets.scale_y}};
}

void SetDepthBias(const RegisterFile& regs, bool polygonal, const RenderTargetConfig& targets,
                  BoundState& bound) {
  float scale, offset;
  draw_util::GetPreferredFacePolygonOffset(regs, polygonal, scale, offset);
  // The guest's offset is a depth, and the host's a number of the format's steps.
  const bool is_float =
      regs.Get<reg::RB_DEPTH_INFO>().depth_format == xenos::DepthRenderTargetFormat::kD24FS8;
  // For the format that is not floating-point, an offset of 1.0 becomes 16777215 steps, and for
  // kD24FS8 16777216.
  const float steps = is_float ? 0x1p24f : 0x1p24f - 1.0f;
  bound.SetDepthBias(offset * steps, scale * xenos::kPolygonOffsetScaleSubpixelUnit *
                                         std::max(targets.scale_x, targets.scale_y));
}

void SetStencil(const RegisterFile& regs, const DrawState& draw, Services& services) {
  if (!draw.depth_control.stencil_enable) {
    // With the stencil test off the values have no effect, so it is enough that some are set.
    services.bound.EnsureStencilIsSet();
    return;
  }
  uint32_t front = regno::RB_STENCILREFMASK;
  uint32_t back = front;
  if (draw.polygonal && draw.depth_control.backface_enable) {
    // A device without separate values gets one set for both faces: the back face's if front faces
    // are culled, otherwise the front's.
    if (services.device.properties().separateStencilMaskRef) {
      back = regno::RB_STENCILREFMASK_BF;
    } else if (regs.Get<reg::PA_SU_SC_MODE_CNTL>().cull_front) {
      front = back = regno::RB_STENCILREFMASK_BF;
    }
  }
  const auto face = [&](uint32_t index) {
    const auto values = regs.Get<reg::RB_STENCILREFMASK>(index);
    return BoundState::StencilFace{values.stencilmask, values.stencilwritemask, values.stencilref};
  };
  services.bound.SetStencil(face(front), face(back));
}

}  // namespace

void UpdateDynamicState(const RegisterFile& regs, const DrawState& draw,
                        const RenderTargetConfig& targets, Services& services) {
  services.bound.SetViewport(GetViewport(draw.viewport));
  services.bound.SetScissor(GetScissor(regs, targets));
  if (targets.path != RenderTargetCache::Path::kHostRenderTargets) return;
  SetDepthBias(regs, draw.polygonal, targets, services.bound);
  services.bound.SetBlendConstants(regs.Get<std::array<float, 4>>(regno::RB_BLEND_RED));
  SetStencil(regs, draw, services);
}

}  // namespace qor::graphics::vulkan

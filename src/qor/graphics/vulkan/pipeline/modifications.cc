/*
 * Packs the register state that changes a shader's generated code into a 64-bit modification, one
 * for the vertex and one for the pixel shader. Each starts from the translator's default, which
 * takes in the register count, and then has fields set from the registers, the host's abilities
 * and the draw. Fields that do not apply keep their default, so registers without effect do not
 * multiply the variants. GetGeometryShaderKey later reads fields of both results, so the two must
 * come from the same draw.
 */
#include "qor/graphics/vulkan/pipeline/modifications.h"

#include <bit>

#include "qor/base/bits.h"
#include "qor/graphics/draw/draw_util.h"

namespace qor::graphics::vulkan {
namespace {

using DepthStencilMode = SpirvModification::DepthStencilMode;

constexpr uint32_t kWritesPointSize = 0b001;
constexpr uint32_t kWritesVertexKill = 0b100;

bool IsPointList(const RegisterFile& regs) {
  return regs.Get<reg::VGT_DRAW_INITIATOR>().prim_type == xenos::PrimitiveType::kPointList;
}

// A device that has only one kind of distance uses that kind for all planes.
void SetUserClipPlanes(const PipelineHost& host, reg::PA_CL_CLIP_CNTL clip,
                       SpirvModification::Vertex& key) {
  // Set ahead of the early return, so the mode is recorded even when no plane is enabled.
  key.point_clip_plane_mode = clip.ps_ucp_mode;
  const bool can_clip = host.device.shaderClipDistance;
  const bool can_cull = host.device.shaderCullDistance;
  if (clip.ucp_ena == 0 || clip.clip_disable || (!can_clip && !can_cull)) return;
  // Just the number of planes is kept: 0b100101 gives 3.
  key.user_clip_plane_count = std::popcount(uint32_t{clip.ucp_ena});
  key.user_clip_plane_cull = can_cull && (clip.ucp_cull_only_ena || !can_clip);
}

uint32_t GetCentroidMask(const RegisterFile& regs) {
  // With one sample there is no partial coverage for a centroid to correct.
  if (regs.Get<reg::RB_SURFACE_INFO>().msaa_samples == xenos::MsaaSamples::k1X) return 0;
  switch (regs.Get<reg::SQ_CONTEXT_MISC>().sc_sample_cntl) {
    case xenos::SampleControl::kCentroidsOnly:
      return UINT32_MAX;
    case xenos::SampleControl::kCentersOnly:
      return 0;
    default:
      // A set bit stands for the centre, hence the inversion. The caller cuts off the excess high
      // bits: pattern 0b0101 with interpolators 0b0111 leaves 0b0010.
      return ~uint32_t{regs.Get<reg::SQ_INTERPOLATOR_CNTL>().sampling_pattern};
  }
}

bool DoesCoverageDependOnAlpha(reg::RB_COLORCONTROL control) {
  return control.alpha_to_mask_enable ||
         (control.alpha_test_enable && control.alpha_func != xenos::CompareFunction::kAlways);
}

DepthStencilMode GetDepthStencilMode(const PipelineHost& host, const RegisterFile& regs,
                                     const Shader& shader, reg::RB_DEPTHCONTROL depth_control) {
  // Tested first because the field holds one mode, and a depth converted in the shader outranks
  // the early hint.
  if (host.float24_depth_converted_in_shader && depth_control.z_enable &&
      regs.Get<reg::RB_DEPTH_INFO>().depth_format == xenos::DepthRenderTargetFormat::kD24FS8) {
    return host.float24_depth_rounding ? DepthStencilMode::kFloat24Rounding
                                       : DepthStencilMode::kFloat24Truncating;
  }
  // Alpha comes from colour target 0, so a shader that does not write it cannot lose coverage this
  // way. Where alpha does decide, an early write could store depth for a pixel that is discarded
  // later.
  const bool alpha_decides = (shader.writes_color_targets() & 1) != 0 &&
                             DoesCoverageDependOnAlpha(regs.Get<reg::RB_COLORCONTROL>());
  return shader.allows_implicit_early_write() && !alpha_decides ? DepthStencilMode::kEarlyHint
                                                                : DepthStencilMode::kNoModifiers;
}

// The render-target cache binds only the targets that the draw writes.
uint32_t GetUnattachedColorTargets(const Shader& shader, uint32_t color_mask) {
  uint32_t unattached = 0;
  for (const uint32_t target : SetBits(shader.writes_color_targets())) {
    // If the shader writes targets 0 and 2 and the colour mask is 0x000F, target 2 has no bits and
    // the result is 0b0100.
    if (draw_util::GetTargetColorMask(color_mask, target) == 0) unattached |= 1u << target;
  }
  return unattached;
}

}  // namespace

uint64_t GetVertexShaderModification(const PipelineHost& host, const ShaderTranslator& translator,
                                     const RegisterFile& regs, const Shader& shader,
                                     Shader::HostVertexShaderType host_type,
                                     uint32_t interpolator_mask, bool pixel_shader_uses_param_gen) {
  SpirvModification modification(translator.GetDefaultVertexShaderModification(
      shader.GetDynamicAddressableRegisterCount(regs.Get<reg::SQ_PROGRAM_CNTL>().vs_num_reg),
      host_type));
  SpirvModification::Vertex& key = modification.vertex;
  key.interpolator_mask = interpolator_mask;
  if (Shader::IsDomain(host_type)) key.tessellation_mode = regs.Get<reg::VGT_HOS_CNTL>().tess_mode;

  const auto clip = regs.Get<reg::PA_CL_CLIP_CNTL>();
  SetUserClipPlanes(host, clip, key);

  const uint32_t outputs = shader.writes_point_size_edge_kill();
  // When the vertex shader builds the quads, the parameters matter just to a pixel shader that
  // reads them. Otherwise the size is passed on, and only for point lists.
  key.output_point_parameters = host_type == Shader::HostVertexShaderType::kPointListAsQuads
                                    ? pixel_shader_uses_param_gen
                                    : (outputs & kWritesPointSize) != 0 && IsPointList(regs);
  // Carries the kill as a cull distance, which drops a primitive once all its vertices are killed.
  // The geometry shader finds it after the planes.
  key.vertex_kill_and =
      host.device.shaderCullDistance && (outputs & kWritesVertexKill) != 0 && !clip.vtx_kill_or;
  return modification.value;
}

uint64_t GetPixelShaderModification(const PipelineHost& host, const ShaderTranslator& translator,
                                    const RegisterFile& regs, const Shader& shader,
                                    uint32_t interpolator_mask, uint32_t param_gen_interpolator,
                                    reg::RB_DEPTHCONTROL normalized_depth_control,
                                    uint32_t normalized_color_mask) {
  SpirvModification modification(translator.GetDefaultPixelShaderModification(
      shader.GetDynamicAddressableRegisterCount(regs.Get<reg::SQ_PROGRAM_CNTL>().ps_num_reg)));
  SpirvModification::Pixel& key = modification.pixel;
  key.interpolator_mask = interpolator_mask;
  key.centroid_interpolator_mask = interpolator_mask & GetCentroidMask(regs);
  // An index outside the range means that the pixel shader does not use the generated parameters.
  if (param_gen_interpolator < xenos::kMaxInterpolators) {
    key.param_gen_enable = 1;
    key.param_gen_interpolator = param_gen_interpolator;
    key.param_gen_point = IsPointList(regs);
  }
  // With interlock the pipeline has no attachments, so neither field applies.
  if (!host.interlock) {
    key.depth_stencil_mode = GetDepthStencilMode(host, regs, shader, normalized_depth_control);
    key.unattached_color_targets = GetUnattachedColorTargets(shader, normalized_color_mask);
  }
  return modification.value;
}

}  // namespace qor::graphics::vulkan

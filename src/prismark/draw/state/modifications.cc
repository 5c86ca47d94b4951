/*
 * Works out the keys that select the variants of a draw's vertex and pixel shaders. Each starts as
 * the translator's default for the registers the shader can address, and then takes on what the
 * draw's state asks for. Both get the same interpolator mask, so that the two stages agree on what
 * passes between them.
 */
#include "prismark/draw/state/modifications.h"

#include "qor/graphics/spirv/modification.h"

namespace prismark {
namespace {

namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;
using qor::graphics::Shader;
using qor::graphics::SpirvModification;

bool DrawsPoints(const DrawContext& draw) {
  return draw.primitives.guest_primitive_type == xenos::PrimitiveType::kPointList;
}

// Depth must not be settled before the shader runs if its alpha can still drop the pixel or part
// of its coverage. An alpha test that always passes drops nothing, and a shader that leaves colour
// target 0 unwritten gives no alpha to decide by.
bool AllowsEarlyTests(const Shader& shader, reg::RB_COLORCONTROL control) {
  const bool alpha_decides =
      control.alpha_to_mask_enable ||
      (control.alpha_test_enable && control.alpha_func != xenos::CompareFunction::kAlways);
  return shader.allows_implicit_early_write() &&
         !(alpha_decides && (shader.writes_color_targets() & 1) != 0);
}

}  // namespace

uint64_t GetVertexModification(const qor::graphics::ShaderTranslator& translator,
                               const DrawContext& draw) {
  const Shader& shader = *draw.vertex_shader;
  const Shader::HostVertexShaderType host_type = draw.primitives.host_vertex_shader_type;
  const uint32_t registers = draw.regs.Get<reg::SQ_PROGRAM_CNTL>().vs_num_reg;
  SpirvModification key(translator.GetDefaultVertexShaderModification(
      shader.GetDynamicAddressableRegisterCount(registers), host_type));
  const bool writes_point_size = (shader.writes_point_size_edge_kill() & 1) != 0;
  key.vertex.interpolator_mask = draw.interpolator_mask;
  // Points drawn as quads need the parameters only when the pixel shader reads the generated
  // interpolator. Otherwise they are needed only for points whose size the shader writes itself.
  key.vertex.output_point_parameters = host_type == Shader::HostVertexShaderType::kPointListAsQuads
                                           ? draw.uses_param_gen()
                                           : DrawsPoints(draw) && writes_point_size;
  key.vertex.point_clip_plane_mode = draw.regs.Get<reg::PA_CL_CLIP_CNTL>().ps_ucp_mode;
  return key.value;
}

// Host targets have one sample, so nothing is interpolated at the centroid.
uint64_t GetPixelModification(const qor::graphics::ShaderTranslator& translator,
                              const DrawContext& draw, bool texel_centre) {
  const Shader& shader = *draw.pixel_shader;
  const uint32_t registers = draw.regs.Get<reg::SQ_PROGRAM_CNTL>().ps_num_reg;
  SpirvModification key(translator.GetDefaultPixelShaderModification(
      shader.GetDynamicAddressableRegisterCount(registers)));
  key.pixel.interpolator_mask = draw.interpolator_mask;
  // Without a generated interpolator these fields keep their defaults, so `texel_centre` makes no
  // separate variant.
  if (draw.uses_param_gen()) {
    key.pixel.param_gen_enable = 1;
    key.pixel.param_gen_interpolator = draw.param_gen_interpolator;
    key.pixel.param_gen_point = DrawsPoints(draw);
    key.pixel.param_gen_texel_centre = texel_centre;
  }
  if (AllowsEarlyTests(shader, draw.regs.Get<reg::RB_COLORCONTROL>())) {
    key.pixel.depth_stencil_mode = SpirvModification::DepthStencilMode::kEarlyHint;
  }
  return key.value;
}

}  // namespace prismark

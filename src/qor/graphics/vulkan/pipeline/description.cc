/*
 * Condenses the registers and shaders of a draw into a pipeline description, and checks whether a
 * description can become a pipeline on a given host. GetCurrentStateDescription fills it in stages
 * and stops early where later state cannot matter. State without effect is brought to one form, so
 * that draws differing only there get equal descriptions and hashes. ArePipelineRequirementsMet
 * goes the other way: it takes a finished description and tests its fields against each other,
 * then against the device's features. Both directions rely on the same assembly table.
 */
#include "qor/graphics/vulkan/pipeline/description.h"

#include <xxhash.h>

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/cvar/flag.h"
#include "qor/graphics/draw/draw_util.h"

// Takes effect only for tessellated draws on a device with fillModeNonSolid. It ends up in the
// polygon mode, so changing it leads to other descriptions.
QOR_DEFINE_BOOL(vulkan_tessellation_wireframe, false, "GPU/Vulkan",
                "Render tessellation as wireframe");

namespace qor::graphics::vulkan {
namespace {

using HostVertexShaderType = Shader::HostVertexShaderType;
using xenos::PrimitiveType;

// By xenos::BlendFactor; the values that the guest leaves undefined give zero.
constexpr std::array<VkBlendFactor, 32> kBlendFactorMap{
    VK_BLEND_FACTOR_ZERO,
    VK_BLEND_FACTOR_ONE,
    VK_BLEND_FACTOR_ZERO,
    VK_BLEND_FACTOR_ZERO,
    VK_BLEND_FACTOR_SRC_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
    VK_BLEND_FACTOR_SRC_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    VK_BLEND_FACTOR_DST_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
    VK_BLEND_FACTOR_DST_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
    VK_BLEND_FACTOR_CONSTANT_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
    VK_BLEND_FACTOR_CONSTANT_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA,
    VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
};

// The form given to a used target that writes nothing, and the reference that IsBlending compares
// with. Fields not named here keep their defaults.
constexpr PipelineRenderTarget kBlendingOff{.src_color_factor = VK_BLEND_FACTOR_ONE,
                                            .src_alpha_factor = VK_BLEND_FACTOR_ONE};

// One way to turn a guest primitive into host input. DescribeAssembly looks rows up by primitive
// type, and IsAssemblyPossible by the pair of topology and geometry shader.
struct Assembly {
  PrimitiveType primitive_type;
  PipelineTopology topology;
  PipelineGeometryShader geometry_shader = PipelineGeometryShader::kNone;
};

// For plain vertex shaders.
constexpr Assembly kAssemblies[] = {
    {PrimitiveType::kPointList, PipelineTopology::kPointList, PipelineGeometryShader::kPointList},
    {PrimitiveType::kLineList, PipelineTopology::kLineList},
    {PrimitiveType::kLineStrip, PipelineTopology::kLineStrip},
    {PrimitiveType::kTriangleList, PipelineTopology::kTriangleList},
    {PrimitiveType::kTriangleStrip, PipelineTopology::kTriangleStrip},
    {PrimitiveType::kRectangleList, PipelineTopology::kTriangleList,
     PipelineGeometryShader::kRectangleList},
    {PrimitiveType::kQuadList, PipelineTopology::kLineListWithAdjacency,
     PipelineGeometryShader::kQuadList},
};

// These types build their quads in the vertex shader, so they need no geometry shader and are
// drawn as triangle strips.
bool ExpandsInVertexShader(HostVertexShaderType type) {
  return type == HostVertexShaderType::kPointListAsQuads ||
         type == HostVertexShaderType::kRectangleListAsQuads;
}

// Returns false when the primitive type has no host equivalent for the kind of vertex shader in
// use. The description may be partly filled by then, so the caller must drop it.
bool DescribeAssembly(const PrimitiveProcessor::ProcessingResult& primitives,
                      PipelineDescription& description) {
  const PrimitiveType type = primitives.host_primitive_type;
  description.primitive_restart = primitives.host_primitive_reset_enabled;
  if (primitives.IsTessellated()) {
    description.topology = PipelineTopology::kPatchList;
    description.tessellation_mode = primitives.tessellation_mode;
    // Only lists and patches of triangles or quads can be tessellated; a strip, for example, is
    // refused.
    return type == PrimitiveType::kTriangleList || type == PrimitiveType::kQuadList ||
           type == PrimitiveType::kTrianglePatch || type == PrimitiveType::kQuadPatch;
  }
  if (ExpandsInVertexShader(primitives.host_vertex_shader_type)) {
    description.topology = PipelineTopology::kTriangleStrip;
    // Each quad is a strip of its own, and only primitive restart keeps one from running into the
    // next. Without restart the draw is refused.
    return type == PrimitiveType::kTriangleStrip && primitives.host_primitive_reset_enabled;
  }
  const Assembly* assembly = std::ranges::find(kAssemblies, type, &Assembly::primitive_type);
  if (assembly == std::end(kAssemblies)) return false;
  description.topology = assembly->topology;
  description.geometry_shader = assembly->geometry_shader;
  return true;
}

void DescribeShaders(const PipelineDraw& draw, PipelineDescription& description) {
  description.vertex_shader_hash = draw.vertex_shader.shader().ucode_data_hash();
  description.vertex_shader_modification = draw.vertex_shader.modification();
  // Without a pixel shader the pixel fields stay as they were constructed, and sample rate shading
  // is not requested.
  if (draw.pixel_shader == nullptr) return;
  const Shader& pixel_shader = draw.pixel_shader->shader();
  description.pixel_shader_hash = pixel_shader.ucode_data_hash();
  description.pixel_shader_modification = draw.pixel_shader->modification();
  // A converted depth must be each sample's own, or edges where surfaces meet lose their smoothing.
  using enum SpirvModification::DepthStencilMode;
  const auto mode = SpirvModification(draw.pixel_shader->modification()).pixel.depth_stencil_mode;
  description.sample_rate_shading =
      !pixel_shader.writes_depth() && (mode == kFloat24Truncating || mode == kFloat24Rounding);
}

// The host has one mode for both faces, and draws lines where the guest would draw points.
bool IsWireframe(reg::PA_SU_SC_MODE_CNTL mode) {
  constexpr auto kFilled = xenos::PolygonType::kTriangles;
  return mode.poly_mode == xenos::PolygonModeEnable::kDualMode &&
         ((!mode.cull_front && mode.polymode_front_ptype < kFilled) ||
          (!mode.cull_back && mode.polymode_back_ptype < kFilled));
}

void DescribePolygons(const PipelineHost& host, reg::PA_SU_SC_MODE_CNTL mode, bool tessellated,
                      PipelineDescription& description) {
  description.cull_front = mode.cull_front;
  description.cull_back = mode.cull_back;
  description.front_face_clockwise = mode.face;
  // Without the feature the mode stays filled, since ArePipelineRequirementsMet would refuse any
  // other.
  if (host.device.fillModeNonSolid &&
      (IsWireframe(mode) || (tessellated && FLAGS_vulkan_tessellation_wireframe.Get()))) {
    description.polygon_mode = PipelinePolygonMode::kLine;
  }
}

void DescribeDepthStencil(reg::RB_DEPTHCONTROL control, bool polygonal,
                          PipelineDescription& description) {
  // With the depth test off nothing is written and the comparison always passes, whatever the
  // guest left in the write and function bits.
  description.depth_write = control.z_enable && control.z_write_enable;
  description.depth_function = control.z_enable ? control.zfunc : xenos::CompareFunction::kAlways;
  // Operations left behind by a disabled stencil test are not copied, so they cannot tell two
  // descriptions apart.
  if (!control.stencil_enable) return;
  description.stencil_test = 1;
  description.front_fail_op = control.stencilfail;
  description.front_pass_op = control.stencilzpass;
  description.front_depth_fail_op = control.stencilzfail;
  description.front_function = control.stencilfunc;
  // Back values count only for polygons, as Vulkan treats points and lines as front-facing.
  // Otherwise the back repeats the front, and stale back registers leave no trace.
  const bool two_sided = polygonal && control.backface_enable;
  description.back_fail_op = two_sided ? control.stencilfail_bf : control.stencilfail;
  description.back_pass_op = two_sided ? control.stencilzpass_bf : control.stencilzpass;
  description.back_depth_fail_op = two_sided ? control.stencilzfail_bf : control.stencilzfail;
  description.back_function = two_sided ? control.stencilfunc_bf : control.stencilfunc;
}

VkBlendFactor GetBlendFactor(xenos::BlendFactor factor) {
  return kBlendFactorMap[static_cast<size_t>(factor)];
}

bool IsConstantAlpha(uint32_t factor) {
  return factor == VK_BLEND_FACTOR_CONSTANT_ALPHA ||
         factor == VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
}

// For colour factors only. Where the device lacks constant alpha there, the constant colour stands
// in: with constants (0.2, 0.4, 0.6, 0.5) the channels are scaled by 0.2, 0.4 and 0.6 instead of
// 0.5. The two agree when all four constants are equal.
VkBlendFactor GetColorBlendFactor(const PipelineHost& host, xenos::BlendFactor guest_factor) {
  const VkBlendFactor factor = GetBlendFactor(guest_factor);
  if (host.device.constantAlphaColorBlendFactors || !IsConstantAlpha(factor)) return factor;
  return factor == VK_BLEND_FACTOR_CONSTANT_ALPHA ? VK_BLEND_FACTOR_CONSTANT_COLOR
                                                  : VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
}

bool IsAssemblyPossible(const PipelineDescription& description) {
  const HostVertexShaderType type = description.host_vertex_shader_type();
  if (type == HostVertexShaderType::kVertex) {
    // The pair must occur in one row: a triangle list passes with no geometry shader or with the
    // rectangle one, but a point list without its geometry shader fails.
    return std::ranges::any_of(kAssemblies, [&](const Assembly& assembly) {
      return assembly.topology == description.topology &&
             assembly.geometry_shader == description.geometry_shader;
    });
  }
  if (description.geometry_shader != PipelineGeometryShader::kNone) return false;
  if (Shader::IsDomain(type)) return description.topology == PipelineTopology::kPatchList;
  return ExpandsInVertexShader(type) && description.topology == PipelineTopology::kTriangleStrip;
}

// Tests that do not depend on the device: values that fit their fields but that no pipeline here
// can use. ArePipelineRequirementsMet runs it before it looks at features.
bool AreFieldsPossible(const PipelineDescription& description) {
  const SpirvModification::Vertex vertex =
      SpirvModification(description.vertex_shader_modification).vertex;
  const RenderPassKey render_pass = description.render_pass();
  return IsAssemblyPossible(description) &&
         vertex.user_clip_plane_count <= xenos::kMaxUserClipPlanes &&
         description.polygon_mode <= PipelinePolygonMode::kPoint &&
         render_pass.msaa_samples <= xenos::MsaaSamples::k4X &&
         !render_pass.color_uses_transfer_formats;
}

bool CanBlend(const PipelineHost& host, PipelineRenderTarget target) {
  // In Vulkan's numbering the factors past SRC_ALPHA_SATURATE are those of a second colour source,
  // which kBlendFactorMap never yields.
  if (std::max<uint32_t>({target.src_color_factor, target.dst_color_factor, target.src_alpha_factor,
                          target.dst_alpha_factor}) > VK_BLEND_FACTOR_SRC_ALPHA_SATURATE) {
    return false;
  }
  // GetColorBlendFactor has already replaced constant alpha on such a device, so a description
  // made there passes. One made on a device with the feature may not.
  return host.device.constantAlphaColorBlendFactors ||
         !(IsConstantAlpha(target.src_color_factor) || IsConstantAlpha(target.dst_color_factor));
}

}  // namespace

bool PipelineRenderTarget::IsBlending() const {
  // The write mask is cleared in a copy, so a target that merely masks channels is not blending.
  // Source alpha with one minus source alpha differs from the reference and is.
  PipelineRenderTarget blend = *this;
  blend.write_mask = 0;
  return ToWord(blend) != ToWord(kBlendingOff);
}

// Hashes the raw bytes of the object, so equal descriptions must be equal byte for byte, any
// padding included.
uint64_t PipelineDescription::GetHash() const { return XXH3_64bits(this, sizeof(*this)); }

std::optional<PipelineDescription> GetCurrentStateDescription(const PipelineHost& host,
                                                              const RegisterFile& regs,
                                                              const PipelineDraw& draw) {
  PipelineDescription description;
  DescribeShaders(draw, description);
  description.render_pass_key = ToWord(draw.render_pass_key);
  // Nothing is returned for primitives that cannot be drawn, and the caller has to handle that.
  if (!DescribeAssembly(draw.primitives, description)) return std::nullopt;
  description.depth_clamp = host.device.depthClamp && regs.Get<reg::PA_CL_CLIP_CNTL>().clip_disable;

  const bool tessellated = draw.primitives.IsTessellated();
  const bool polygonal = tessellated || draw_util::IsPrimitivePolygonal(regs);
  // Polygon, depth, stencil and blend state stay at their defaults from here, as nothing is
  // rasterized that they could affect.
  if (!draw_util::IsRasterizationPotentiallyDone(regs, polygonal)) {
    description.rasterizer_discard = 1;
    return description;
  }
  if (polygonal) {
    DescribePolygons(host, regs.Get<reg::PA_SU_SC_MODE_CNTL>(), tessellated, description);
  }
  // With interlock, depth, stencil and blending are left out of the description, so changes to
  // those registers alone do not call for another pipeline.
  if (host.interlock) return description;

  if (draw.render_pass_key.depth_used) {
    DescribeDepthStencil(draw.normalized_depth_control, polygonal, description);
  }
  // Targets outside the render pass keep their defaults, whatever their blend registers hold.
  for (const uint32_t target : SetBits(draw.render_pass_key.color_used)) {
    WritePipelineRenderTargetDescription(
        host, regs.Get<reg::RB_BLENDCONTROL>(reg::RB_BLENDCONTROL::rt_register_indices[target]),
        draw_util::GetTargetColorMask(draw.normalized_color_mask, target),
        description.render_targets[target]);
  }
  return description;
}

void WritePipelineRenderTargetDescription(const PipelineHost& host, reg::RB_BLENDCONTROL blend,
                                          uint32_t write_mask, PipelineRenderTarget& target) {
  target = kBlendingOff;
  // Blending cannot show when no channel is written, so the guest's factors are dropped and such
  // draws share one form.
  if (write_mask == 0) return;
  target.src_color_factor = GetColorBlendFactor(host, blend.color_srcblend);
  target.dst_color_factor = GetColorBlendFactor(host, blend.color_destblend);
  target.color_op = blend.color_comb_fcn;
  // Alpha factors need no replacement: the device limit concerns colour factors alone.
  target.src_alpha_factor = GetBlendFactor(blend.alpha_srcblend);
  target.dst_alpha_factor = GetBlendFactor(blend.alpha_destblend);
  target.alpha_op = blend.alpha_comb_fcn;
  target.write_mask = write_mask;
}

// False means that the description must not be passed on to creation on this host. A description
// from another device can fail here although its fields are consistent.
bool ArePipelineRequirementsMet(const PipelineHost& host, const PipelineDescription& description) {
  if (!AreFieldsPossible(description)) return false;
  // After tessellation the guest's vertex shader runs as the evaluation stage, so that is the
  // stage in which the host must support it.
  const VkShaderStageFlags guest_vertex_stage =
      Shader::IsDomain(description.host_vertex_shader_type())
          ? VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT
          : VK_SHADER_STAGE_VERTEX_BIT;
  const auto& device = host.device;
  if ((host.guest_vertex_stages & guest_vertex_stage) == 0 ||
      (description.geometry_shader != PipelineGeometryShader::kNone && !device.geometryShader) ||
      (description.depth_clamp && !device.depthClamp) ||
      (description.polygon_mode == PipelinePolygonMode::kPoint && !device.pointPolygons) ||
      (description.polygon_mode != PipelinePolygonMode::kFill && !device.fillModeNonSolid)) {
    return false;
  }
  // Only targets that the render pass uses are checked; odd factors in the others do no harm to
  // the answer.
  for (const uint32_t target : SetBits(description.render_pass().color_used)) {
    if (!CanBlend(host, description.render_targets[target])) return false;
  }
  return true;
}

}  // namespace qor::graphics::vulkan

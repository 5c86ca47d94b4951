// Gathering the modules, the attachments and the layout that a description stands for.
#include "qor/base/bits.h"
#include "qor/graphics/spirv/translator.h"
#include "qor/graphics/vulkan/pipeline/cache.h"
#include "qor/graphics/vulkan/render_target/cache.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

// Null unless the shader has been translated for the modification, and validly.
VkShaderModule GetModule(const VulkanShader& shader, uint64_t modification) {
  // A missing translation and one without a module both come out as null, so callers cannot tell
  // them apart.
  const VulkanTranslation* translation = shader.GetTranslation(modification);
  return translation != nullptr ? translation->shader_module() : VK_NULL_HANDLE;
}

}  // namespace

// The arguments point to the entry, which therefore has to outlive them. On failure the partly
// filled arguments are dropped, and the first step that failed is logged.
std::optional<PipelineCreationArguments>
VulkanPipelineCache::TryGetPipelineCreationArgumentsForDescription(PipelineEntry& entry,
                                                                   bool for_placeholder) {
  PipelineCreationArguments arguments{.entry = &entry};
  const char* reason = GatherArguments(for_placeholder, arguments);
  if (reason == nullptr) return arguments;
  const PipelineDescription& description = entry.first;
  QOR_GPU_LOG_ERROR(
      "VulkanPipelineCache: TryGetPipelineCreationArgumentsForDescription failed: {} (vs={:016X}, "
      "ps={:016X}, topo={}, geom={}, tess_mode={}, for_placeholder={:d}, render_pass_key=0x{:08X})",
      reason, uint64_t{description.vertex_shader_hash}, uint64_t{description.pixel_shader_hash},
      static_cast<uint32_t>(description.topology),
      static_cast<uint32_t>(description.geometry_shader),
      static_cast<uint32_t>(description.tessellation_mode), for_placeholder,
      uint32_t{description.render_pass_key});
  return std::nullopt;
}

// Returns null on success, otherwise a fixed text naming the step that failed. Fields set before a
// failure stay set, so the arguments are complete only after a null result.
const char* VulkanPipelineCache::GatherArguments(bool for_placeholder,
                                                 PipelineCreationArguments& arguments) {
  const PipelineDescription& description = arguments.entry->first;
  if (!ArePipelineRequirementsMet(host_, description)) return "pipeline_requirements_not_met";

  const VulkanShader* vertex =
      FindShader(description.vertex_shader_hash, xenos::ShaderType::kVertex);
  if (vertex == nullptr) return "vertex_shader_not_found";
  arguments.guest_vertex_shader = GetModule(*vertex, description.vertex_shader_modification);
  if (!arguments.guest_vertex_shader) return "vertex_shader_translation_missing_or_invalid";

  const VulkanShader* pixel = nullptr;
  // A placeholder does not look up the guest's pixel shader, so it can be made before that shader
  // is translated. The local pointer stays null, and the layout is then requested with no pixel
  // textures or samplers.
  if (for_placeholder) {
    arguments.fragment_shader = placeholder_shader_.get();
  } else if (description.pixel_shader_hash == 0) {
    // Null is a valid result here and is not checked: the pipeline then has no fragment shader.
    arguments.fragment_shader = GetDepthOnlyShader(description);
  } else {
    arguments.pixel_shader = pixel =
        FindShader(description.pixel_shader_hash, xenos::ShaderType::kPixel);
    if (pixel == nullptr) return "pixel_shader_not_found";
    arguments.fragment_shader = GetModule(*pixel, description.pixel_shader_modification);
    if (!arguments.fragment_shader) return "pixel_shader_translation_missing_or_invalid";
  }

  if (const char* reason = GatherTessellationShaders(arguments)) return reason;
  // No key means that no geometry shader is needed, which is not a failure.
  if (const auto key = GetGeometryShaderKey(
          description.geometry_shader, SpirvModification(description.vertex_shader_modification),
          SpirvModification(description.pixel_shader_modification))) {
    arguments.geometry_shader = GetGeometryShader(*key);
    if (!arguments.geometry_shader) return "geometry_shader_unavailable";
  }
  if (!GatherAttachments(arguments)) return "render_pass_unavailable";

  arguments.layout = services_.descriptors.GetPipelineLayout(
      pixel != nullptr ? pixel->host_texture_bindings().size() : 0,
      pixel != nullptr ? pixel->host_sampler_bindings().size() : 0,
      vertex->host_texture_bindings().size(), vertex->host_sampler_bindings().size());
  return arguments.layout == nullptr ? "pipeline_layout_unavailable" : nullptr;
}

// With a domain type the guest's vertex shader runs after tessellation, so the vertex and control
// stages before it have to come from tessellation_shaders_. Other types succeed at once and leave
// the tessellation fields as they were.
const char* VulkanPipelineCache::GatherTessellationShaders(PipelineCreationArguments& arguments) {
  const PipelineDescription& description = arguments.entry->first;
  const Shader::HostVertexShaderType type = description.host_vertex_shader_type();
  if (!Shader::IsDomain(type)) return nullptr;
  const xenos::TessellationMode mode = description.tessellation_mode;
  arguments.patch_control_points = GetTessellationPatchControlPointCount(type, mode);
  // Vulkan requires at least one control point per patch, so zero cannot be passed on.
  if (arguments.patch_control_points == 0) return "tessellation_patch_control_points_zero";
  arguments.tessellation_vertex_shader = tessellation_shaders_->GetTessellationVertexShader(
      mode == xenos::TessellationMode::kAdaptive);
  if (!arguments.tessellation_vertex_shader) return "tessellation_vertex_shader_unavailable";
  arguments.tessellation_control_shader =
      tessellation_shaders_->GetTessellationControlShader(type, mode);
  return arguments.tessellation_control_shader ? nullptr
                                               : "tessellation_control_shader_unavailable";
}

// A pipeline learns its attachments either from a render pass or, with dynamic rendering, from
// formats alone, so just one of the two is filled in. With interlock and dynamic rendering,
// neither is, and the formats keep their defaults.
bool VulkanPipelineCache::GatherAttachments(PipelineCreationArguments& arguments) {
  const RenderPassKey key = arguments.entry->first.render_pass();
  if (!services_.uses_dynamic_rendering) {
    arguments.render_pass = host_.interlock
                                ? render_target_cache_.GetFragmentShaderInterlockRenderPass()
                                : render_target_cache_.GetHostRenderTargetsRenderPass(key);
    return arguments.render_pass != VK_NULL_HANDLE;
  }
  if (host_.interlock) return true;
  const RenderTargetConfig& config = render_target_cache_.config();
  if (key.depth_used) arguments.depth_format = config.GetDepthVulkanFormat(key.depth_format);
  // Formats are stored by target number, not packed together. A mask of 0b0101 sets entries 0 and
  // 2 and leaves 1 and 3 alone. A used target with no host format fails the whole pipeline.
  for (const uint32_t target : SetBits(key.color_used)) {
    arguments.color_formats[target] = config.GetColorVulkanFormat(key.GetColorFormat(target));
    if (arguments.color_formats[target] == VK_FORMAT_UNDEFINED) return false;
  }
  return true;
}

VkShaderModule VulkanPipelineCache::GetDepthOnlyShader(
    const PipelineDescription& description) const {
  if (host_.interlock) return interlock_depth_only_shader_.get();
  const RenderPassKey key = description.render_pass();
  // A shader is needed just to bring host depth to the precision of the guest's 24-bit float
  // format. If depth is unused, in another format or not tested, there is nothing to convert, and
  // the null result leaves the pipeline without a fragment shader.
  const bool converts = host_.float24_depth_converted_in_shader && key.depth_used &&
                        key.depth_format == xenos::DepthRenderTargetFormat::kD24FS8 &&
                        description.IsDepthTested();
  if (!converts) return VK_NULL_HANDLE;
  return (host_.float24_depth_rounding ? float24_rounding_shader_ : float24_truncating_shader_)
      .get();
}

VkShaderModule VulkanPipelineCache::GetGeometryShader(GeometryShaderKey key) {
  // The entry is inserted before the module is built, so a failure is remembered as well: later
  // calls with the same key return null at once, without another attempt or another log message.
  const auto [entry, is_new] = geometry_shaders_.try_emplace(ToWord(key));
  ShaderModule& module = entry->second;
  if (!is_new) return module.get();
  module =
      util::CreateShaderModule(device_, BuildGeometryShader(translator_->config().features, key));
  if (!module) {
    QOR_GPU_LOG_ERROR(
        "VulkanPipelineCache: Failed to create the primitive type geometry shader 0x{:08X}",
        ToWord(key));
  }
  return module.get();
}

}  // namespace qor::graphics::vulkan

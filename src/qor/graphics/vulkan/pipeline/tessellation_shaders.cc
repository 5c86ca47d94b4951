/*
 * Builds the vertex and control shaders for tessellated draws from GLSL templates. A request looks
 * in the cache first; on a miss the source is put together from a shared prelude, a few defines
 * for the variant and the template, then compiled to SPIR-V and wrapped in a module. The result is
 * cached even when it is null, so a failing variant costs one attempt and one message. The control
 * point count serves both to reject impossible combinations and to size the control shader's
 * patch.
 */
#include "qor/graphics/vulkan/pipeline/tessellation_shaders.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "qor/graphics/guest/words.h"
#include "qor/graphics/spirv/features.h"
#include "qor/graphics/vulkan/pipeline/shaders.h"
#include "qor/graphics/vulkan/services/glsl_compiler.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using enum Shader::HostVertexShaderType;

bool IsQuadDomain(Shader::HostVertexShaderType type) {
  return type == kQuadDomainCPIndexed || type == kQuadDomainPatchIndexed;
}

// The version and the system constants, bound as the guest shaders' constants are.
std::string Prelude(const VulkanDevice& device) {
  // The block must be declared with the kind of buffer the guest shaders use, since both read the
  // same binding.
  const bool storage = SpirvFeatures(&device).constants_in_storage_buffers;
  return fmt::format("#version 450\n#define YU_CONSTANTS {}\n{}",
                     storage ? "readonly buffer" : "uniform", shaders::kTessellationConstants);
}

}  // namespace

uint32_t GetTessellationPatchControlPointCount(Shader::HostVertexShaderType type,
                                               xenos::TessellationMode mode) {
  // The key's two-bit mode field can hold one value above kAdaptive, which has no meaning here.
  if (mode > xenos::TessellationMode::kAdaptive) return 0;
  const bool adaptive = mode == xenos::TessellationMode::kAdaptive;
  const uint32_t corner_count = IsQuadDomain(type) ? 4 : 3;
  switch (type) {
    case kTriangleDomainCPIndexed:
    case kQuadDomainCPIndexed:
      // One index for each corner: 3 for a triangle, 4 for a quad. There is no adaptive form,
      // because there the control points carry edge factors in place of indexes.
      return adaptive ? 0 : corner_count;
    case kTriangleDomainPatchIndexed:
    case kQuadDomainPatchIndexed:
      // Adaptive patches have one factor for each edge, 3 or 4 in all. Otherwise the patch index
      // is the single control point.
      return adaptive ? corner_count : 1;
    default:
      return 0;
  }
}

VkShaderModule TessellationShaders::GetTessellationVertexShader(bool adaptive) {
  std::optional<Module>& module = vertex_shaders_[adaptive];
  // An empty optional means not tried yet, while one that holds a null module means tried and
  // failed.
  if (!module) module = CreateVertexShader(adaptive);
  return module->get();
}

VkShaderModule TessellationShaders::GetTessellationControlShader(Shader::HostVertexShaderType type,
                                                                 xenos::TessellationMode mode) {
  const TessellationControlShaderKey key{type, mode};
  // The whole key, unused zero bits included, serves as a 32-bit map key. The entry starts out
  // null and stays so if creation fails.
  const auto [entry, is_new] = control_shaders_.try_emplace(ToWord(key));
  if (is_new) entry->second = CreateControlShader(key);
  return entry->second.get();
}

TessellationShaders::Module TessellationShaders::CreateVertexShader(bool adaptive) const {
  // The prelude leads because #version has to come before the rest of the source. The d format
  // prints the flag as 0 or 1 for the preprocessor.
  const std::string source = fmt::format("{}#define ADAPTIVE {:d}\n{}", Prelude(device_), adaptive,
                                         shaders::kTessellationVert);
  const char* variant = adaptive ? "adaptive" : "indexed";
  std::vector<uint32_t> spirv;
  std::string error;
  if (!CompileGlslToSpirv(VK_SHADER_STAGE_VERTEX_BIT, source, spirv, error)) {
    QOR_GPU_LOG_ERROR("VulkanPipelineCache: Failed to compile tessellation {} vertex shader: {}",
                      variant, error);
    return {};
  }
  Module module = util::CreateShaderModule(device_, spirv);
  if (!module) {
    QOR_GPU_LOG_ERROR("VulkanPipelineCache: Failed to create tessellation {} vertex shader module",
                      variant);
  }
  return module;
}

TessellationShaders::Module TessellationShaders::CreateControlShader(
    TessellationControlShaderKey key) const {
  const uint32_t control_points = GetTessellationPatchControlPointCount(key.type, key.mode);
  // A combination that cannot be drawn gives null without a compile or a message.
  if (control_points == 0) return {};
  const std::string source =
      fmt::format("{}#define ADAPTIVE {:d}\n#define QUADS {:d}\n#define CONTROL_POINTS {}\n{}",
                  Prelude(device_), key.mode == xenos::TessellationMode::kAdaptive,
                  IsQuadDomain(key.type), control_points, shaders::kTessellationTesc);
  std::vector<uint32_t> spirv;
  std::string error;
  if (!CompileGlslToSpirv(VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, source, spirv, error)) {
    QOR_GPU_LOG_ERROR(
        "VulkanPipelineCache: Failed to compile tessellation control shader 0x{:08X}: {}",
        ToWord(key), error);
    return {};
  }
  Module module = util::CreateShaderModule(device_, spirv);
  if (!module) {
    QOR_GPU_LOG_ERROR(
        "VulkanPipelineCache: Failed to create tessellation control shader module 0x{:08X}",
        ToWord(key));
  }
  return module;
}

}  // namespace qor::graphics::vulkan

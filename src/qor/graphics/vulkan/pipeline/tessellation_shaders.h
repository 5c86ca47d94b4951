#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "qor/graphics/shader/shader.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

// 0 for a combination that cannot be drawn.
uint32_t GetTessellationPatchControlPointCount(Shader::HostVertexShaderType type,
                                               xenos::TessellationMode mode);

// The two stages in front of a guest vertex shader that runs as the evaluation shader. Each variant
// is compiled at its first use; a failure gives null, then and ever after.
// Command processor's thread only.
class TessellationShaders {
 public:
  explicit TessellationShaders(const VulkanDevice& device) : device_(device) {}

  // Turns a vertex index into a guest index or, when adaptive, into an edge's factor.
  VkShaderModule GetTessellationVertexShader(bool adaptive);
  // Packs the patch's indexes for the evaluation shader and sets the levels.
  VkShaderModule GetTessellationControlShader(Shader::HostVertexShaderType type,
                                              xenos::TessellationMode mode);

 private:
  using Module = Unique<VkShaderModule>;

  struct TessellationControlShaderKey {
    Shader::HostVertexShaderType type : 4 = {};
    xenos::TessellationMode mode : 2 = {};
    uint32_t unused0 : 26 = 0;
  };

  Module CreateVertexShader(bool adaptive) const;
  Module CreateControlShader(TessellationControlShaderKey key) const;

  const VulkanDevice& device_;
  std::array<std::optional<Module>, 2> vertex_shaders_;
  std::unordered_map<uint32_t, Module> control_shaders_;
};

}  // namespace qor::graphics::vulkan

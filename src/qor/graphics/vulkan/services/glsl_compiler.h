#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::graphics::vulkan {

// Compiles a complete GLSL 4.50 text, without includes, for one stage. Writes `spirv` on success
// and `error` on failure. Any thread.
bool CompileGlslToSpirv(VkShaderStageFlagBits stage, std::string_view source,
                        std::vector<uint32_t>& spirv, std::string& error);

}  // namespace qor::graphics::vulkan

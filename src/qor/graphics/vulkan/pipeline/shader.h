#pragma once

#include <cstdint>
#include <memory>

#include "qor/graphics/spirv/spirv_shader.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

// A guest shader whose translations become shader modules. The pipeline cache owns it.
class VulkanShader final : public SpirvShader {
 public:
  class VulkanTranslation final : public SpirvTranslation {
   public:
    VulkanTranslation(VulkanShader& shader, uint64_t modification)
        : SpirvTranslation(shader, modification) {}

    VulkanShader& shader() const { return static_cast<VulkanShader&>(Translation::shader()); }

    // Null for an invalid translation; a failure makes it one.
    VkShaderModule GetOrCreateShaderModule();
    VkShaderModule shader_module() const { return module_.get(); }

   private:
    Unique<VkShaderModule> module_;
  };

  // The words are in the guest's byte order.
  VulkanShader(const VulkanDevice& device, xenos::ShaderType type, uint64_t ucode_hash,
               const uint32_t* ucode_words, size_t word_count)
      : SpirvShader(type, ucode_hash, ucode_words, word_count), device_(device) {}

  VulkanTranslation* GetOrCreateTranslation(uint64_t modification, bool* is_new = nullptr) {
    return static_cast<VulkanTranslation*>(Shader::GetOrCreateTranslation(modification, is_new));
  }
  VulkanTranslation* GetTranslation(uint64_t modification) const {
    return static_cast<VulkanTranslation*>(Shader::GetTranslation(modification));
  }

 protected:
  std::unique_ptr<Translation> CreateTranslationInstance(uint64_t modification) override {
    return std::make_unique<VulkanTranslation>(*this, modification);
  }

 private:
  const VulkanDevice& device_;
};

using VulkanTranslation = VulkanShader::VulkanTranslation;

}  // namespace qor::graphics::vulkan

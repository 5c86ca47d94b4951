#include "qor/graphics/spirv/spirv_shader.h"

#include <utility>

namespace qor::graphics {

std::unique_ptr<Shader::Translation> SpirvShader::CreateTranslationInstance(uint64_t modification) {
  return std::make_unique<SpirvTranslation>(*this, modification);
}

void SpirvShader::PublishBindings(std::vector<TextureBinding> textures,
                                  std::vector<SamplerBinding> samplers) {
  std::call_once(published_, [&] {
    host_textures_ = std::move(textures);
    host_samplers_ = std::move(samplers);
    for (const TextureBinding& texture : host_textures_) {
      used_texture_mask_ |= 1u << texture.fetch_constant;
    }
  });
}

}  // namespace qor::graphics

/*
 * Builds the names of the shader's image and sampler variables from their binding settings,
 * creates translations, and publishes the binding lists that all translations share.
 */
#include "qor/graphics/spirv/spirv_shader.h"

#include <fmt/format.h>

#include <utility>

namespace qor::graphics {

std::string SpirvShader::TextureBinding::name() const {
  constexpr const char* kShapes[] = {"2d", "2d", "3d", "cube"};
  return fmt::format("yu_texture{}_{}_{}", uint32_t{fetch_constant},
                     kShapes[static_cast<uint32_t>(dimension)], is_signed ? 's' : 'u');
}

std::string SpirvShader::SamplerBinding::name() const {
  constexpr char kFilterSuffixes[] = "plbf";
  std::string text = fmt::format("yu_sampler{}_", uint32_t{fetch_constant});
  const xenos::TextureFilter filters[] = {mag_filter, min_filter, mip_filter};
  for (const xenos::TextureFilter filter : filters) {
    text += kFilterSuffixes[static_cast<uint32_t>(filter)];
  }
  if (aniso_filter != xenos::AnisoFilter::kUseFetchConst) {
    // Value n of the enumeration gives 2^(n-1), and 0 gives 0: for 3, (1 << 3) / 2 yields "_a4".
    text += fmt::format("_a{}", (1u << static_cast<uint32_t>(aniso_filter)) / 2);
  }
  return text;
}

std::unique_ptr<Shader::Translation> SpirvShader::CreateTranslationInstance(uint64_t modification) {
  return std::make_unique<SpirvTranslation>(*this, modification);
}

void SpirvShader::PublishBindings(std::vector<TextureBinding> textures,
                                  std::vector<SamplerBinding> samplers) {
  // Translations may finish on several threads. The first lists are kept and later ones dropped,
  // which relies on all translations finding the same bindings.
  std::call_once(published_, [&] {
    host_textures_ = std::move(textures);
    host_samplers_ = std::move(samplers);
    for (const TextureBinding& texture : host_textures_) {
      // Signed and unsigned bindings of one fetch constant share a bit.
      used_texture_mask_ |= 1u << texture.fetch_constant;
    }
  });
}

}  // namespace qor::graphics

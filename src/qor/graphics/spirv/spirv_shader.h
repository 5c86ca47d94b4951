#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/shader.h"

namespace qor::graphics {

// A guest shader whose translations are SPIR-V. All of them use the same images and samplers, so
// the shader keeps those lists. They are complete for any thread once one of the shader's valid
// translations has finished on it or been handed to it, and never change afterwards.
class SpirvShader : public Shader {
 public:
  class SpirvTranslation : public Translation {
   public:
    SpirvTranslation(SpirvShader& shader, uint64_t modification)
        : Translation(shader, modification) {}
  };

  // Binding i of the stage's descriptor set. 1D textures are bound as 2D, and 2D as arrays.
  struct TextureBinding {
    uint32_t fetch_constant : 5 = 0;
    xenos::FetchOpDimension dimension : 2 = {};
    uint32_t is_signed : 1 = 0;
    uint32_t unused : 24 = 0;

    // Of the shader's variable; a renderer may bind it by that.
    std::string name() const;
    bool operator==(const TextureBinding&) const = default;
  };

  // Samplers follow the images. A filter may leave its choice to the fetch constant.
  struct SamplerBinding {
    uint32_t fetch_constant : 5 = 0;
    xenos::TextureFilter mag_filter : 2 = {};
    xenos::TextureFilter min_filter : 2 = {};
    xenos::TextureFilter mip_filter : 2 = {};
    xenos::AnisoFilter aniso_filter : 3 = {};
    uint32_t unused : 18 = 0;

    std::string name() const;
    bool operator==(const SamplerBinding&) const = default;
  };

  using Shader::Shader;

  const std::vector<TextureBinding>& host_texture_bindings() const { return host_textures_; }
  const std::vector<SamplerBinding>& host_sampler_bindings() const { return host_samplers_; }
  // One bit for each fetch constant that has a texture binding.
  uint32_t used_texture_mask() const { return used_texture_mask_; }

 protected:
  std::unique_ptr<Translation> CreateTranslationInstance(uint64_t modification) override;

 private:
  friend class SpirvShaderTranslator;

  // The first call fills the lists; no call returns before they are complete.
  void PublishBindings(std::vector<TextureBinding> textures, std::vector<SamplerBinding> samplers);

  std::vector<TextureBinding> host_textures_;
  std::vector<SamplerBinding> host_samplers_;
  uint32_t used_texture_mask_ = 0;
  std::once_flag published_;
};

}  // namespace qor::graphics

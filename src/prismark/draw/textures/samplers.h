#pragma once

#include <array>
#include <map>

#include "prismark/gfx/render_device.h"
#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/spirv/spirv_shader.h"

namespace prismark {

// All that decides a sampler.
struct SamplerRequest {
  qor::graphics::xenos::yu_gpu_texture_fetch_t fetch;
  qor::graphics::SpirvShader::SamplerBinding binding;
  float lod_bias = 0;
  int32_t anisotropic_override = -1;
  // Packed depth must not be filtered. As wide as the rest, since requests are compared as bytes.
  uint32_t packed = 0;
};

gfx::SamplerDesc DescribeSampler(const SamplerRequest& request, uint32_t max_anisotropy);

// Keeps one sampler for each description, for good. Renderer thread only.
class Samplers {
 public:
  explicit Samplers(gfx::RenderDevice* device) : device_(device) {}

  gfx::Sampler* Get(const SamplerRequest& request);

 private:
  static constexpr uint32_t kRecentLog2 = 7;

  struct Recent {
    SamplerRequest request;
    gfx::Sampler* sampler = nullptr;
  };

  gfx::Sampler* FindSampler(const SamplerRequest& request);

  gfx::RenderDevice* device_;
  std::array<Recent, 1 << kRecentLog2> recent_;
  std::map<gfx::SamplerDesc, gfx::Ref<gfx::Sampler>> samplers_;
};

}  // namespace prismark

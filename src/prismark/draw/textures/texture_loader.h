#pragma once

#include <array>
#include <optional>

#include "prismark/draw/memory/guest_memory.h"
#include "qor/graphics/texture/load_layout.h"

namespace prismark {

// Decodes guest textures on the GPU: compute shaders read the mirror and fill a load buffer, from
// which the levels are copied. Renderer thread only.
class TextureLoader {
 public:
  using LoadShaderIndex = qor::graphics::LoadShaderIndex;

  // A shader that cannot be made is logged and left out.
  TextureLoader(GuestMemory& mirror, gfx::Context* context);

  bool Has(LoadShaderIndex shader) const;
  // The guest's ranges are current in the mirror. Returns the decoded bytes; empty on failure.
  std::optional<uint64_t> Load(const qor::graphics::TextureLoadRequest& request,
                               gfx::Texture* texture);

 private:
  using Layout = qor::graphics::TextureLoadLayout;

  struct LoadPipeline {
    gfx::Ref<gfx::Pipeline> pipeline;
    gfx::Ref<gfx::Binding> binding;
    gfx::Variable* dest = nullptr;
    gfx::Variable* source = nullptr;
    gfx::Variable* constants = nullptr;
  };

  LoadPipeline CreatePipeline(LoadShaderIndex shader) const;
  bool EnsureBuffer(uint64_t size);
  bool BindSource(const qor::graphics::TextureLoadRequest& request, bool mips);
  bool Decode(const qor::graphics::TextureLoadRequest& request, const Layout& layout);
  void CopyLevels(const Layout& layout, gfx::Texture* texture);

  GuestMemory& mirror_;
  gfx::Context* context_;
  std::array<LoadPipeline, qor::graphics::kLoadShaderCount> pipelines_;
  gfx::Ref<gfx::Buffer> buffer_;
};

}  // namespace prismark

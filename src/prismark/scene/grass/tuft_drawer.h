#pragma once

#include <map>
#include <tuple>

#include "prismark/scene/grass/buffers.h"
#include "prismark/scene/grass/constants.h"

namespace prismark::grass {

// Draws the two lists of tufts into the scene: the whole ones, then the fading ones, which leave
// the depth as it is.
class TuftDrawer {
 public:
  using Pipelines = std::array<gfx::Ref<gfx::Pipeline>, Buffers::kLists>;

  bool Initialize(gfx::RenderDevice* device, const Buffers& buffers);
  void SetPlants(gfx::Texture* plants) { binding_->Set("g_plants", plants); }

  // Made at the first request; null, from then on, when that fails.
  const Pipelines* DrawPass(gfx::Format color, gfx::Format depth, gfx::CompareFunction function);
  // Into the context's targets, once for each of the terrain's depth partitions.
  void Draw(gfx::Context* context, const Pipelines& pipelines, const TerrainFrame& terrain,
            GrassConstants constants);

 private:
  gfx::RenderDevice* device_ = nullptr;
  const Buffers* buffers_ = nullptr;
  gfx::GraphicsPipelineDesc desc_;
  gfx::Ref<gfx::Binding> binding_;
  std::map<std::tuple<gfx::Format, gfx::Format, gfx::CompareFunction>, Pipelines> passes_;
};

}  // namespace prismark::grass

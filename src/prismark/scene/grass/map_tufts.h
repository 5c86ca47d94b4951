#pragma once

#include <memory>
#include <optional>

#include "prismark/scene/grass/buffers.h"
#include "prismark/scene/grass/constants.h"
#include "prismark/scene/grass/read_back.h"
#include "prismark/scene/grass_map/grass_map.h"

namespace prismark::grass {

// The level's map on the GPU, and all of its tufts: laid out once, and then only looked at.
class MapTufts {
 public:
  // After false the map itself still works, and the rings place the tufts on it.
  bool Initialize(gfx::RenderDevice* device, const Buffers& buffers);

  // Takes a new map, if the level has given one.
  void Update(gfx::RenderDevice* device);
  // Null unless a map is given.
  gfx::Texture* texture() const { return texture_; }
  // The state that holds this frame; kNone too while `native_grass_map` is off.
  GrassMapData::State state() const;

  // Fills the map's fields, after the rings' and the view's. True when Place can be used.
  bool FillConstants(GrassConstants& constants) const;
  void Place(gfx::Context* context, const GrassConstants& constants, const SceneViews& scene,
             uint64_t frame);
  void ReportLayout(gfx::Context* context, uint64_t frame);

 private:
  // All that the layout depends on, besides the map.
  using LayoutKey = std::array<float, 6>;

  void MakeTexture(gfx::RenderDevice* device);
  void LayOut(gfx::Context* context, const GrassConstants& constants, uint64_t frame);

  std::shared_ptr<const GrassMapData> map_;
  GrassMapData::State state_ = GrassMapData::State::kNone;
  gfx::Ref<gfx::Texture> texture_;
  uint64_t grass_cells_ = 0;

  gfx::Ref<gfx::Buffer> count_;
  gfx::ComputePass layout_pass_, in_view_pass_;
  bool has_passes_ = false;
  std::optional<LayoutKey> layout_key_;
  ReadBack<uint32_t> count_read_back_;
};

}  // namespace prismark::grass

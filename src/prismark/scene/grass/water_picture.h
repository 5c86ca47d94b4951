#pragma once

#include <cstdint>
#include <optional>

#include "prismark/scene/grass/buffers.h"
#include "prismark/scene/grass/constants.h"

namespace prismark::grass {

// The game draws its sea floor green and the water over it later. While the water's height is not
// known, this finds the water by comparing the scene as the grass left it with the finished one.
class WaterPicture {
 public:
  bool Initialize(gfx::RenderDevice* device, const Buffers& buffers);

  // Fills `k_water` for a scene of this size.
  void BeginFrame(gfx::RenderDevice* device, const gfx::Texture& scene, uint64_t frame,
                  GrassConstants& constants);
  // At half the scene's size; null while it is not in use.
  gfx::Texture* picture() const { return in_use_ ? picture_.get() : nullptr; }

  void TakeSnapshot(gfx::Context* context, const GrassConstants& constants, const SceneViews& scene,
                    uint64_t frame);
  // Without `depth`, that of the snapshot's scene is read again.
  bool Mark(gfx::Context* context, gfx::Texture* finished, gfx::Texture* depth);

 private:
  struct Snapshot {
    GrassConstants constants;
    gfx::Ref<gfx::Texture> depth;
    uint64_t frame;
  };

  bool EnsureTextures(gfx::RenderDevice* device, uint32_t width, uint32_t height);
  bool Dispatch(gfx::Context* context, gfx::ComputePass& pass, const GrassConstants& constants,
                gfx::PassInputs inputs);
  void CountCall();

  gfx::Ref<gfx::Buffer> constants_;
  gfx::ComputePass snapshot_pass_, water_pass_;
  gfx::Ref<gfx::Texture> snapshot_color_, snapshot_depth_, picture_;
  bool in_use_ = false;
  std::optional<Snapshot> snapshot_;
  std::optional<uint64_t> made_frame_;

  bool reported_made_ = false;
  std::pair<uint32_t, uint32_t> failed_size_;
  uint64_t calls_ = 0, without_snapshot_ = 0, without_scene_ = 0, without_views_ = 0;
};

}  // namespace prismark::grass

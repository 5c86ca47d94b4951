#pragma once

#include <cstdint>
#include <optional>

#include "prismark/draw/scene/terrain_frame.h"
#include "prismark/gfx/gpu_timer.h"
#include "prismark/scene/grass/map_tufts.h"
#include "prismark/scene/grass/plants.h"
#include "prismark/scene/grass/rings.h"
#include "prismark/scene/grass/tuft_drawer.h"
#include "prismark/scene/grass/water_picture.h"
#include "qor/base/clock.h"

namespace prismark {

// Grows tufts on the terrain that the game has drawn, and draws them into its scene. They stand
// where the level's map has grass or, without one, in rings of cells around the camera where the
// ground looks green. Each keeps a state, so that it fades rather than pops. Renderer thread only.
class Grass {
 public:
  static bool On();
  // Whether any cell can hold a tuft: at no density there is nothing to place or draw.
  static bool Grows();

  Grass() = default;
  Grass(const Grass&) = delete;

  // Once.
  bool Initialize(gfx::RenderDevice* device);

  // After the opaque scene, whose targets have one sample. True when it has drawn, and thereby
  // changed the context's targets, pipeline and binding.
  bool Apply(gfx::Context* context, const TerrainFrame& terrain, gfx::Texture* color,
             gfx::TextureView* color_view, gfx::Texture* depth, gfx::TextureView* depth_view,
             uint64_t frame);

  // With the finished scene of the same frame, a 2D array; see WaterPicture.
  bool MarkWater(gfx::Context* context, gfx::Texture* finished, gfx::Texture* depth = nullptr) {
    return water_.Mark(context, finished, depth);
  }

  const grass::Buffers& buffers() const { return buffers_; }

 private:
  bool Refuse(const char* reason);
  void LookForPlants();
  void AdoptRings(const grass::Rings& rings, gfx::TextureView* heightmap, uint64_t frame);
  grass::GrassConstants MakeConstants(const TerrainFrame& terrain, const grass::Position& camera,
                                      const gfx::Texture& color);
  void FillTimes(grass::GrassConstants& constants);
  bool AskProbe(gfx::Context* context, grass::GrassConstants& constants, uint64_t frame);
  void PlaceInRings(gfx::Context* context, const grass::SceneViews& scene);

  void ReportTerrain(const TerrainFrame& terrain, const grass::Position& camera) const;
  void ReportCounts(gfx::Context* context, bool map_places, uint64_t frame);
  void RequestCounts(gfx::Context* context, uint64_t frame);
  void EndTiming(gfx::Context* context);

  gfx::RenderDevice* device_ = nullptr;
  bool ready_ = false;
  grass::Buffers buffers_;
  gfx::ComputePass place_pass_;
  gfx::Ref<gfx::Texture> no_map_;
  grass::MapTufts map_;
  grass::WaterPicture water_;
  grass::TuftDrawer drawer_;

  grass::Plants plants_;
  uint32_t plant_attempts_ = 0;

  // The tufts' states count only while these stay as they are.
  grass::Rings rings_;
  gfx::Ref<gfx::TextureView> heightmap_;
  uint32_t generation_ = 0;

  // Those in which grass was drawn.
  uint64_t frames_ = 0;
  std::optional<qor::Clock::time_point> first_time_, last_time_;

  uint32_t refusals_ = 0;
  uint32_t frames_counted_ = 0;
  grass::ReadBack<grass::Counters> counts_read_back_;
  grass::ReadBack<grass::ProbeAnswer> probe_read_back_;
  gfx::GpuTimer timer_{"Prismark grass time"};
};

}  // namespace prismark

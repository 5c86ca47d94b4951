#pragma once

#include <optional>

#include "prismark/core/effects/main_view.h"
#include "prismark/scene/grass/grass.h"
#include "prismark/scene/gtao/gtao.h"
#include "prismark/scene/ssgi/ssgi.h"

namespace prismark {

// What is added to the main view once its opaque things are drawn: grass, ambient occlusion and
// indirect lighting. Renderer thread only.
class OpaqueEffects {
 public:
  OpaqueEffects(RenderContext& render, MainView& main_view)
      : render_(render), main_view_(main_view) {}

  // After the antialiasing, whose modes it adds to.
  void Initialize();

  // Whether the grass wants this frame's terrain; sets the grass up the first time it is asked
  // while `native_grass` is on.
  bool WantsTerrain();
  // Before the lighting, from the terrain that the game has drawn.
  void Grow(const TerrainFrame& terrain);
  void Light();
  // With the finished scene, of the output's size.
  void MarkWater(gfx::Texture* finished);

  void ForgetTargets();
  void Report(uint32_t frame, uint32_t frames);

 private:
  std::optional<SceneInputs> TakeInputs();
  // Whether it drew.
  bool ApplyOcclusion(GtaoSettings settings, const SceneInputs& inputs);

  RenderContext& render_;
  MainView& main_view_;
  Gtao gtao_;
  Ssgi ssgi_;
  bool gtao_on_ = false, ssgi_on_ = false;
  Grass grass_;
  // It comes with the lighting; it is set up once, when it is first on.
  bool grass_allowed_ = false;
  std::optional<bool> grass_ready_;
};

}  // namespace prismark

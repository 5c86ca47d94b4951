#pragma once

#include <optional>

#include "prismark/core/effects/main_view.h"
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

  void Light();

  void ForgetTargets();
  void Report(uint32_t frame, uint32_t frames);

 private:
  std::optional<SceneInputs> TakeInputs();
  void ApplyOcclusion(GtaoSettings settings, const SceneInputs& inputs);

  RenderContext& render_;
  MainView& main_view_;
  Gtao gtao_;
  Ssgi ssgi_;
  bool gtao_on_ = false, ssgi_on_ = false;
};

}  // namespace prismark

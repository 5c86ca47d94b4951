#pragma once

#include <optional>

#include "prismark/core/flags/flags.h"
#include "prismark/core/render_context.h"

namespace prismark {

// Tells the draws of the game's 2D layer by their place in the frame: they follow the composite,
// which is the first output-sized draw after the scene's copy. Renderer thread only.
class HudLayer {
 public:
  explicit HudLayer(const RenderContext& render) : render_(render) {}

  void SetAspectBox(bool on) { aspect_box_ = on && render_.aspect_factor() != 1; }
  void OnSceneCopy();
  // Once for each draw; `color` is its first colour target, or null.
  HudSettings SettingsForDraw(const HostTarget* color);
  void EndFrame();

 private:
  enum class Phase : uint8_t { kBeforeSceneCopy, kBeforeComposite, kAfterComposite };

  static bool WantsEdges() { return FLAGS_prismark_hud_layout.Is("edges"); }
  void LogHudStats(HudClassifier& classifier);

  const RenderContext& render_;
  Phase phase_ = Phase::kBeforeSceneCopy;
  bool last_frame_had_scene_ = false;
  bool aspect_box_ = false;
  // Taken once a frame, since reading a text flag takes a lock.
  bool edges_ = WantsEdges();
  std::optional<qor::Clock::time_point> logged_at_;
};

}  // namespace prismark

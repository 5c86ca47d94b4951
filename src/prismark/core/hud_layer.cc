/*
 * Decides for each draw how the HUD settings apply, by following a phase through the frame.
 * OnSceneCopy arms it, the next output-sized draw counts as the composite, and those after it
 * belong to the 2D layer. EndFrame rewinds the phase and remembers whether a scene was copied,
 * which the next frame needs if it has no scene.
 */
#include "prismark/core/hud_layer.h"

#include <algorithm>

#include "prismark/core/notes/game_notes.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

float Fraction(double percent, double least, double most) {
  return static_cast<float>(qor::cvar::Bounded(percent, least, most) / 100);
}

}  // namespace

void HudLayer::OnSceneCopy() {
  if (render_.profile.box_2d_after_composite) phase_ = Phase::kBeforeComposite;
}

HudSettings HudLayer::SettingsForDraw(const HostTarget* color) {
  HudSettings hud{.hud_aspect_box = aspect_box_,
                  .hud_edges = edges_,
                  .hud_debug = FLAGS_prismark_debug_hud.Get(),
                  .hud_scale = Fraction(FLAGS_prismark_hud_scale.Get(), 50, 100),
                  .minimap_scale = Fraction(FLAGS_prismark_minimap_scale.Get(), 50, 150)};
  const bool widened = render_.aspect_factor() != 1;
  // With neither a wider picture nor a scaled HUD the phase stands still, as nothing would use it.
  if (!render_.profile.box_2d_after_composite || !render_.IsOutputSized(color) ||
      !(widened || hud.scaled())) {
    return hud;
  }
  // Only the 2D layer keeps the game's aspect; the composite fills the target.
  hud.hud_aspect_box = false;
  if (phase_ == Phase::kBeforeComposite) {
    phase_ = Phase::kAfterComposite;
  } else if (phase_ == Phase::kAfterComposite || !last_frame_had_scene_) {
    hud.hud_2d_after_composite = true;
    hud.hud_aspect_box = widened;
  }
  return hud;
}

void HudLayer::EndFrame() {
  aspect_box_ = false;
  // The exchange reads the old phase and rewinds it in one step.
  last_frame_had_scene_ = std::exchange(phase_, Phase::kBeforeSceneCopy) != Phase::kBeforeSceneCopy;
  edges_ = WantsEdges();
  if (!render_.draw) return;
  if (FLAGS_prismark_debug_hud.Get()) LogHudStats(render_.draw->hud());
  render_.draw->hud().EndHudFrame(GameMenuRecently());
}

void HudLayer::LogHudStats(HudClassifier& classifier) {
  constexpr std::chrono::seconds kInterval(10);
  const qor::Clock::time_point now = qor::Clock::now();
  // The first call merely starts the ten seconds.
  if (!logged_at_) logged_at_ = now;
  if (now - *logged_at_ < kInterval) return;
  logged_at_ = now;
  const std::string summary = classifier.TakeHudLog();
  QOR_LOG_INFO("[prismark] HUD draws after the composite: {}", summary);
}

}  // namespace prismark

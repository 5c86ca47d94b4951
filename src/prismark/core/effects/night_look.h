#pragma once

#include <optional>
#include <vector>

#include "prismark/core/effects/covered_view.h"
#include "prismark/core/effects/night_camera.h"
#include "prismark/core/resolver.h"

namespace prismark {

// While `prismark_night` is on, gathers over a frame what the night pass needs, and runs that on
// the composite. Renderer thread only.
class NightLook {
 public:
  explicit NightLook(RenderContext& render) : render_(render) {}

  // Lamps are placed by the terrain's camera.
  bool HasLampsToPlace() const;
  void WatchModels(ModelLampWatch& watch, bool in_view);

  // The first of each in a frame counts.
  void TakeCamera(const TerrainFrame& terrain);
  // Before the game clears the depth for its weapon.
  void CopyWorldDepth(const HostTarget& depth);

  // Looks out for the game's half-size layer of flashes, tracers and fire.
  void OnResolve(const ResolveCommand& command, const HostTarget& source, const ResolveCopy& copy);
  void OnSceneCopy();
  // After each output-sized draw.
  void AfterDraw(HostTarget& color, const CoveredView& view_depth);

  void EndFrame();
  void Report(uint32_t frame, uint32_t frames);

 private:
  struct ThisFrame {
    std::optional<NightCamera> camera;
    CoveredView world_depth;
    CoveredView glow;
    bool owed = false;
  };

  bool IsGlowLayer(const ResolveCommand& command, const HostTarget& source,
                   const ResolveCopy& copy) const;
  void CopyNightGlow(const HostTarget& source, const BlitRect& rect);
  void LogResolveTest(const ResolveCommand& command, const HostTarget& source,
                      const ResolveCopy& copy);
  void AddLamps(const NightSettings& settings, float ratio_x, NightFrame& frame);

  RenderContext& render_;
  Night night_;
  ThisFrame frame_;
  gfx::Ref<gfx::Texture> world_depth_, glow_;
  NightModelDraws models_;
  NightLampChoice choice_;
  std::vector<NightLamp> lamps_;
  // Since the last report.
  uint32_t glow_copies_ = 0;
  uint64_t models_placed_ = 0;
  qor::LogLimit glow_message_{1}, test_lines_{400};
};

}  // namespace prismark

#pragma once

#include "prismark/core/effects/covered_view.h"
#include "prismark/core/effects/scope_research.h"
#include "prismark/draw/notes/frame_held.h"
#include "prismark/scene/scope/scope.h"

namespace prismark {

// While the game notes a scope view, remembers its unzoomed composites and draws the picture in
// picture at the game's own scope mask. A view noted in order with the game's draws holds for the
// frame that follows it and the next one, however long the frames take. Renderer thread only.
// A scope view as the steps use it.
struct NotedView {
  bool unzoomed() const { return amount > 0.97f; }
  bool zoomed() const { return amount < 0.6f; }

  ScopeCamera camera;
  float amount = 1;
};

class ScopeSteps {
 public:
  explicit ScopeSteps(RenderContext& render) : render_(render) {}

  const ScopeResearch& research() const { return research_; }

  void Note(const ScopeViewNote& view);

  void OnSceneCopy();
  // `color` may be null.
  void AfterDraw(HostTarget* color, const CoveredView& view_depth);
  void EndFrame(const PresentCommand& command);
  void Report(uint32_t frame, uint32_t frames);

 private:
  void AtComposite(const HostTarget& color, const CoveredView& view_depth);
  void AtMask(HostTarget& color);
  std::optional<NotedView> ActiveView() const;

  RenderContext& render_;
  FrameHeld<ScopeViewNote> noted_;
  Scope scope_;
  ScopeResearch research_{render_};
  bool owed_ = false;
  bool drawn_ = false;
  // Since the last report.
  uint32_t unzoomed_masks_ = 0;
};

}  // namespace prismark

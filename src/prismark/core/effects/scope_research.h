#pragma once

#include <optional>
#include <string_view>

#include "prismark/core/resolver.h"
#include "prismark/draw/hud/scope.h"

namespace prismark {

// With PMX_SCOPE_RESEARCH, follows the picture through two scoped frames and two later plain ones
// by logging a few of its pixels at each step. Outside those frames it does nothing. It stalls the
// GPU. Renderer thread only.
class ScopeResearch {
 public:
  explicit ScopeResearch(RenderContext& render);

  // At the composite of each frame that has a scope view: decides whether that frame is followed.
  ScopeWatch::Research AtComposite(bool scoped, gfx::Texture* color);
  bool following() const { return composite_ != nullptr; }

  void AfterDraw(gfx::Texture* color);
  void BeforeScopePass(gfx::Texture* color) const;
  void AfterScopePass(gfx::Texture* color) const;
  void AtResolveSource(const ResolveCommand& command, const HostTarget& source) const;
  void AfterResolve(const ResolveCommand& command, const ResolveCopy& copy) const;
  void AtPresent(const PresentCommand& command, bool scope_drawn);

 private:
  ScopeWatch::Research CountFrame(bool scoped);
  void LogFrontBuffer(const PresentCommand& command) const;
  void ScopeProbe(std::string_view label, gfx::Texture* texture) const;

  RenderContext& render_;
  // The first scoped frame to follow; empty without the switch.
  std::optional<int32_t> first_frame_;
  int32_t scoped_frames_ = 0, plain_frames_ = 0;
  gfx::Ref<gfx::Texture> composite_;
  uint32_t draw_probes_ = 0;
};

}  // namespace prismark

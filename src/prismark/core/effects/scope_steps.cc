/*
 * Recognises two of the game's draws, the scene's composite and the scope's mask, and hangs the
 * scope's work on them. Note keeps the latest view, OnSceneCopy marks a composite as owed, and
 * AfterDraw passes the draw on to AtComposite or AtMask. The picture remembered at unzoomed
 * composites is what the pass at a zoomed mask has to work with. EndFrame sets up the draw path's
 * watch for the next frame and clears the per-frame flags.
 */
#include "prismark/core/effects/scope_steps.h"

#include <cmath>

#include "qor/logging/log.h"

namespace prismark {
namespace {

// Rounds outwards to whole pixels. In a 1280x720 target a radius of 100.3 gives the corner (539,
// 259) and a size of 202 by 202.
gfx::Rect LensOf(const HostTarget& target) {
  const float radius = Scope::kLensRadius * target.height;
  const auto start = [&](uint32_t size) { return std::floor(size / 2.0f - radius); };
  const auto span = [&](uint32_t size) { return std::ceil(size / 2.0f + radius) - start(size); };
  return {static_cast<int32_t>(start(target.width)), static_cast<int32_t>(start(target.height)),
          static_cast<uint32_t>(span(target.width)), static_cast<uint32_t>(span(target.height))};
}

}  // namespace

void ScopeSteps::Note(const ScopeViewNote& view) { noted_.Note(view); }

std::optional<NotedView> ScopeSteps::ActiveView() const {
  const ScopeViewNote* noted = noted_.Get();
  if (!noted || !noted->active) return std::nullopt;
  return NotedView{.camera = {.right = noted->right,
                              .up = noted->up,
                              .back = noted->back,
                              .tan_half_fov = noted->zoom},
                   .amount = noted->amount};
}

void ScopeSteps::OnSceneCopy() { owed_ = ActiveView().has_value(); }

void ScopeSteps::AfterDraw(HostTarget* color, const CoveredView& view_depth) {
  const bool is_mask = render_.draw->TakeScopeMaskSeen();
  // The && keeps owed_ set through draws into targets of other sizes, so the first output-sized
  // draw after the scene's copy counts as the composite.
  const bool output_sized = render_.IsOutputSized(color);
  // A composite whose target cannot take the picture drops it for the frame.
  const bool is_composite = output_sized && std::exchange(owed_, false);
  if (!color || color->samples != 1) return;
  if (is_composite) AtComposite(*color, view_depth);
  // The mask may be drawn into a target of any size.
  if (is_mask) AtMask(*color);
  // Comes last, so on a followed frame "after draw 1" is the composite itself, whose AtComposite
  // has just reset the count.
  if (output_sized) research_.AfterDraw(color->texture);
}

void ScopeSteps::AtComposite(const HostTarget& color, const CoveredView& view_depth) {
  const std::optional<NotedView> view = ActiveView();
  if (!view) return;
  // An amount from 0.6 to 0.97 is neither unzoomed nor zoomed: at 0.8 nothing is remembered here,
  // and AtMask counts the mask without drawing.
  if (view->unzoomed()) {
    const RendererTime time(render_.times, &FrameTimes::effects);
    scope_.Remember(render_.render_device(), render_.context(), color.texture, view->camera,
                    view_depth.view, view_depth.ShareFrom(CoveredView::Of(render_, color)).data());
    render_.ForgetDrawBindings();
  }
  ScopeWatch& watch = render_.draw->settings().scope;
  watch.mask = true;
  watch.research = research_.AtComposite(view->zoomed(), color.texture);
  watch.research_draws = 0;
}

void ScopeSteps::AtMask(HostTarget& color) {
  const std::optional<NotedView> view = ActiveView();
  if (!view) return;
  if (!view->zoomed()) {
    ++unzoomed_masks_;
    return;
  }
  const RendererTime time(render_.times, &FrameTimes::effects);
  research_.BeforeScopePass(color.texture);
  scope_.Apply(render_.render_device(), render_.context(), color.texture, color.target_view,
               view->camera);
  research_.AfterScopePass(color.texture);
  render_.StampPassWrite(color);
  render_.draw->settings().scope.lens = LensOf(color);
  drawn_ = true;
}

void ScopeSteps::EndFrame(const PresentCommand& command) {
  using Research = ScopeWatch::Research;
  if (render_.draw) {
    // Must precede AtPresent, which ends following(), and noted_.EndFrame(), which may end the
    // view. Assigning the whole struct also drops this frame's lens.
    render_.draw->settings().scope = {
        .mask = ActiveView().has_value(),
        .research = research_.following() ? Research::kAfterPresent : Research::kOff};
  }
  research_.AtPresent(command, drawn_);
  owed_ = drawn_ = false;
  noted_.EndFrame();
}

void ScopeSteps::Report(uint32_t frame, uint32_t frames) {
  // Both counters are taken before the early return, so that each report covers its own interval.
  const uint64_t pictures = scope_.TakePictures();
  const uint32_t unzoomed = std::exchange(unzoomed_masks_, 0);
  if (pictures == 0 && unzoomed == 0) return;
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: the picture in picture scope drawn in {} of {} frames, the "
      "game's scoped picture {} times without a scope's zoom (D168)",
      frame, pictures, frames, unzoomed);
}

}  // namespace prismark

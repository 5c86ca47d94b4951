/*
 * Dispatches each command by its payload to the part that handles it, after applying the register
 * writes that came with it. Clears, resolves and tiling work on targets_ and resolver_, while
 * effects_ and hud_ are told of the points in the frame that concern them. A present finishes the
 * picture and hands it to presenter_; a frame end then frees unused memory and collects the
 * statistics. The handlers share render_, and many of them charge their time to a field of
 * render_.times.
 */
#include "prismark/core/executor.h"

#include <algorithm>

#include "prismark/core/flags/flags.h"
#include "qor/base/overloaded.h"
#include "qor/graphics/flags/mirror/flag_mirror.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

// Turns the measured frame rate into an age limit in frames, never under 3600. For example, 1200
// intervals in 10000 ms give 7200 frames, while 300 in the same time give 1800, which is raised to
// 3600. Without a measurement it returns 3600 and avoids dividing by zero.
uint64_t FramesInAMinute(const WorkTimes& intervals) {
  constexpr uint64_t kAtSixtyHertz = 3600;
  if (intervals.total_ms <= 0) return kAtSixtyHertz;
  return std::max(kAtSixtyHertz,
                  static_cast<uint64_t>(intervals.count * 60000.0 / intervals.total_ms));
}

}  // namespace

Executor::Executor(RenderContext& render, CommandQueue& queue, const Handshake& handshake,
                   std::filesystem::path cache_root)
    : render_(render), queue_(queue), handshake_(handshake), cache_root_(std::move(cache_root)) {}

void Executor::Execute(const Command& command) {
  // Asked before each command, so that a frame whose time has come does not wait for the rest of
  // the queue.
  presenter_.ShowDueFrame();
  upload_ahead_.BeforeCommand();
  // Has to precede the dispatch: the draw path holds a pointer to render_.registers and would
  // otherwise draw with the previous state. A command without a payload still has its writes
  // applied.
  ApplyRecord(command.register_writes, render_.registers);
  std::visit(qor::Overloaded{
                 [](std::monostate) {},
                 [&](const DrawCommand& draw) { ExecuteDraw(draw, command.copied_bytes); },
                 [&](const ClearCommand& clear) { ExecuteClear(clear); },
                 [&](const ResolveCommand& resolve) { ExecuteResolve(resolve); },
                 [&](const BeginTilingCommand& begin) { ExecuteBeginTiling(begin); },
                 [&](const EndTilingCommand& end) { ExecuteEndTiling(end); },
                 [&](const QueryCommand& query) { ExecuteQuery(query); },
                 [&](const PresentCommand& present) { ExecutePresent(present); },
                 [&](const FrameEndCommand& end) { ExecuteFrameEnd(end); },
                 [&](const ViewCommand& view) { effects_.main_view().OnViewCommand(view); },
                 [&](const UpscalePointCommand&) {
                   // With auto_views the view is found from the draws, so the game's own upscale
                   // point is ignored.
                   if (!render_.modes.auto_views) effects_.UpscaleScene();
                 },
                 [&](const AspectBoxCommand& box) { hud_.SetAspectBox(box.on); },
                 [&](const HudMarkerCommand& marker) { NoteHudMarker(marker); },
                 [&](const ScopeViewCommand& scope) { effects_.scope().Note(scope.view); },
                 [&](const HideCrosshairCommand&) {
                   // The draw path is created by the first draw command. Until then render_.draw
                   // is null, and this note, like the moves and HUD markers below, is dropped.
                   if (render_.draw) render_.draw->hud().HideCrosshair();
                 },
                 [&](const WeaponLayerMoveCommand& weapon) {
                   if (render_.draw) render_.draw->moves().NoteWeaponLayerMove(weapon.move);
                 },
                 [&](const AttachedCameraMoveCommand& attached) {
                   if (render_.draw) render_.draw->moves().NoteAttachedMove(attached.move);
                 },
             },
             command.payload);
}

void Executor::NoteHudMarker(const HudMarkerCommand& command) {
  if (render_.draw) render_.draw->hud().markers().Note(command.x, command.y);
}

void Executor::ExecuteClear(const ClearCommand& command) {
  const RendererTime time(render_.times, &FrameTimes::clears);
  targets_.Clear(command);
  ++clears_;
}

// The order matters: the effects run before the source is looked up, the copy is taken before the
// source may be cleared, and the clear is asked for even when nothing was copied. A null source is
// passed on to the resolver, which must then return no copy, as *source is dereferenced for one.
void Executor::ExecuteResolve(const ResolveCommand& command) {
  const RendererTime time(render_.times, &FrameTimes::resolves);
  effects_.BeforeResolve(command);
  HostTarget* source = targets_.TargetFor(command.source);
  if (source) effects_.AtResolveSource(command, *source);
  if (const std::optional<ResolveCopy> copy = resolver_.Copy(command, source)) {
    effects_.AfterResolveCopy(command, *source, *copy);
    ResolvedTexture& texture = *copy->texture;
    // Of the scene's copies, just slice 0 at the output's size is announced, so a smaller copy or
    // a further slice does not set off the effects and the HUD.
    if (command.scene_copy && command.slice == 0 &&
        render_.IsOutputSize(texture.guest_width, texture.guest_height)) {
      effects_.OnSceneCopy(*copy);
      hud_.OnSceneCopy();
    }
    resolver_.Commit(command, texture);
  }
  resolver_.Clear(command, source);
}

void Executor::ExecuteBeginTiling(const BeginTilingCommand& command) {
  const RendererTime time(render_.times, &FrameTimes::other);
  targets_.BeginTiling(command);
}

void Executor::ExecuteEndTiling(const EndTilingCommand& command) {
  const RendererTime time(render_.times, &FrameTimes::other);
  targets_.EndTiling(command);
}

void Executor::ExecuteQuery(const QueryCommand& command) {
  const RendererTime time(render_.times, &FrameTimes::other);
  if (command.begins) {
    using Kind = RenderTargets::Kind;
    // One guest sample covers scale.x times scale.y host samples, so a 2 by 2 scale gives a sample
    // scale of 4. It is set before Begin, from the scale that draws use at that moment.
    const RenderScale& scale =
        render_.targets.scale(render_.draws_reduced() ? Kind::kReduced : Kind::kNormal);
    render_.queries.set_sample_scale(double{scale.x} * scale.y);
    render_.queries.Begin(render_.context());
  } else if (command.ends) {
    render_.queries.End(render_.context(), command.sample_address);
  }
}

void Executor::ExecutePresent(const PresentCommand& command) {
  const RendererTime time(render_.times, &FrameTimes::present);
  render_.Reached(EffectPoint::kPresent);
  if (command.swap_number != 0) presenter_.ShowDueFrame(/*needs_room=*/true);
  // The HUD and the effects end their frame before Present takes the picture. render_.frame goes
  // up last, so these steps still see the number of the frame being shown.
  hud_.EndFrame();
  effects_.EndFrame(command);
  presenter_.Present(command);
  ++render_.frame;
}

void Executor::ExecuteFrameEnd(const FrameEndCommand& command) {
  render_.Reached(EffectPoint::kFrameEnd);
  presenter_.timer().SetFrame(command.frame, FLAGS_prismark_hitch_ms.Get());
  upload_ahead_.EndFrame();
  qor::graphics::RefreshMirroredFlags();
  FreeUnused(command.frame);
  if (handshake_.queries) render_.queries.Poll();

  // Taken once and shared by the log and the report, because taking it resets the counters. It
  // also comes before the draw path's EndFrame, so the draw statistics are read first.
  const FrameSummary summary = TakeSummary(command);
  frame_log_.Add(summary);
  report_.Add(summary, tracker_ ? &tracker_->recorded_draws() : nullptr);
  if (render_.draw) render_.draw->EndFrame();
}

void Executor::FreeUnused(uint32_t frame) {
  const uint64_t age = FramesInAMinute(presenter_.pacing().intervals);
  // A negative flag value counts as 0.
  const uint64_t budget = std::max(0, FLAGS_prismark_resolved_memory_mb.Get()) * kMegabyte;
  const Freed targets = render_.targets.EndFrame(age);
  const Freed resolved = render_.resolved.EndFrame(age, budget);
  // The effects may still refer to a target that was just freed, so they have to let go of theirs.
  if (targets.count != 0) effects_.ForgetTargets();
  if (targets.count == 0 && resolved.count == 0) return;
  // What was freed may have been bound by the last draw.
  render_.ForgetDrawBindings();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: freed after a minute unused: {} render targets ({} MB), {} "
      "resolved textures ({} MB); {} and {} left",
      frame, targets.count, targets.bytes / kMegabyte, resolved.count, resolved.bytes / kMegabyte,
      render_.targets.size(), render_.resolved.size());
}

FrameSummary Executor::TakeSummary(const FrameEndCommand& command) {
  // The clears and times restart from zero here, so a second call in the same frame would report
  // them as empty. The capture and tracker figures are read without a reset, and are zero when
  // SetProducer has supplied no source.
  return {.frame = command.frame,
          .commands = command.captured,
          .clears = std::exchange(clears_, 0),
          .resolves = resolver_.TakeCounters(),
          .draws = render_.draw ? render_.draw->TakeStats() : DrawStats{},
          .times = std::exchange(render_.times, {}),
          .frames_captured = capture_ ? capture_->frames_captured() : 0,
          .replays = tracker_ ? tracker_->replay_stats() : ReplayStats{}};
}

}  // namespace prismark

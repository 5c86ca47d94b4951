#pragma once

#include <filesystem>

#include "prismark/capture/command_capture.h"
#include "prismark/core/hud_layer.h"
#include "prismark/core/reports/frame_log.h"
#include "prismark/core/reports/periodic_report.h"
#include "prismark/core/upload_ahead.h"

namespace prismark {

// Runs the captured commands on the host device, one at a time and in their order. Renderer thread
// only, which is the game's own when the renderer has none.
class Executor {
 public:
  // The draw path keeps its files under `cache_root`, unless that is empty.
  Executor(RenderContext& render, CommandQueue& queue, const Handshake& handshake,
           std::filesystem::path cache_root);

  // Before the first command: where the reports find the figures of the game's thread.
  void SetProducer(const CommandCapture* capture, StateTracker* tracker) {
    capture_ = capture;
    tracker_ = tracker;
  }

  void Execute(const Command& command);

  SceneEffects& effects() { return effects_; }
  FramePresenter& presenter() { return presenter_; }
  const FramePresenter& presenter() const { return presenter_; }

 private:
  // executor_draw.cc
  void ExecuteDraw(const DrawCommand& command, std::span<const uint8_t> copied_bytes);
  bool EnsureDrawPath();
  std::unique_ptr<DrawPath> CreateDrawPath();
  SurfaceTargets BindTargets(const BoundSurfaces& surfaces);
  void SetPipelineWait(DrawSettings& settings, const SurfaceTargets& targets) const;
  void RecordPackedRead(const SurfaceTargets& targets);

  // executor.cc
  void ExecuteClear(const ClearCommand& command);
  void ExecuteResolve(const ResolveCommand& command);
  void ExecuteBeginTiling(const BeginTilingCommand& command);
  void ExecuteEndTiling(const EndTilingCommand& command);
  void ExecuteQuery(const QueryCommand& command);
  void ExecutePresent(const PresentCommand& command);
  void ExecuteFrameEnd(const FrameEndCommand& command);
  void NoteHudMarker(const HudMarkerCommand& command);
  void FreeUnused(uint32_t frame);
  FrameSummary TakeSummary(const FrameEndCommand& command);

  RenderContext& render_;
  CommandQueue& queue_;
  const Handshake& handshake_;
  const std::filesystem::path cache_root_;
  const CommandCapture* capture_ = nullptr;
  StateTracker* tracker_ = nullptr;

  HostTargets targets_{render_};
  Resolver resolver_{render_, targets_};
  HudLayer hud_{render_};
  SceneEffects effects_{render_, targets_};
  UploadAhead upload_ahead_{render_, queue_};
  FramePresenter presenter_{render_};
  FrameLog frame_log_{render_, presenter_};
  PeriodicReport report_{render_, effects_, presenter_, queue_, handshake_};

  bool draw_failed_ = false;
  uint32_t clears_ = 0;
};

}  // namespace prismark

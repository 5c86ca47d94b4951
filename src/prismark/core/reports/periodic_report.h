/*
 * Gathers per-frame summaries into totals and turns them into log messages. Add is the only entry;
 * the totals it works with span one interval, while the replay and draw figures beside them hold
 * what was seen at the last report. The report functions take either the last summary, for its own
 * values, or just its frame number.
 */
#pragma once

#include "prismark/core/effects/scene_effects.h"
#include "prismark/core/present/frame_presenter.h"
#include "prismark/core/queue/command_queue.h"
#include "prismark/core/reports/frame_summary.h"

namespace prismark {

// What the renderer's start has settled with its surroundings.
struct Handshake {
  bool queries = false;
  bool presents_with_swaps = false;
};

// The statistics that the log gets after the first frame and after every 600th.
// Renderer thread only.
class PeriodicReport {
 public:
  static constexpr uint32_t kInterval = 600;

  PeriodicReport(RenderContext& render, SceneEffects& effects, FramePresenter& presenter,
                 CommandQueue& queue, const Handshake& handshake)
      : render_(render),
        effects_(effects),
        presenter_(presenter),
        queue_(queue),
        handshake_(handshake) {}

  // `recorded` may be null.
  void Add(const FrameSummary& summary, const RecordedDraws* recorded);

 private:
  // Since the last report.
  struct Totals {
    uint32_t frames = 0;
    double busy_ms = 0;
    uint64_t uploads = 0, uploaded_bytes = 0, unchanged_bytes = 0, compared_bytes = 0;
    uint32_t most_uploads = 0;
    uint64_t ahead_windows = 0, ahead_draws = 0, copies_restored = 0;
    WorkTimes analyses, pipelines, translations, waits;
    uint64_t shaders_pending = 0, pipelines_pending = 0;
  };

  void Accumulate(const FrameSummary& summary);
  void Write(const FrameSummary& last, const RecordedDraws* recorded);
  // Divides in floating point, so a total of 1200 over 600 frames gives 2. The frame count must be
  // above zero: with none counted the result is infinite or not a number.
  double PerFrame(double total) const { return total / totals_.frames; }

  void ReportTargets(const FrameSummary& last);
  void ReportDraws(const FrameSummary& last);
  void ReportScaling(uint32_t frame);
  void ReportUploads(const FrameSummary& last);
  void ReportTextures(uint32_t frame);
  void ReportDeviceMemory(uint32_t frame);
  void ReportPacing(const FrameSummary& last);
  void ReportSwaps(uint32_t frame);
  void ReportThread(const FrameSummary& last);
  void ReportCreation(uint32_t frame);
  void ReportQueries(uint32_t frame);
  void ReportReplays(const FrameSummary& last, const RecordedDraws* recorded);
  void ReportFence(uint32_t frame);

  RenderContext& render_;
  SceneEffects& effects_;
  FramePresenter& presenter_;
  CommandQueue& queue_;
  // Held by reference, as are the four objects above: all must outlive the report, and a handshake
  // field that is set after construction is still seen here.
  const Handshake& handshake_;

  uint32_t frames_presented_ = 0;
  Totals totals_;
  // At the last report.
  ReplayStats replays_;
  uint64_t draws_recorded_ = 0;
  qor::LogLimit device_lost_message_{1};
};

}  // namespace prismark

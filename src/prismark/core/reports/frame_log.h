#pragma once

#include "prismark/core/present/frame_presenter.h"
#include "prismark/core/reports/frame_summary.h"
#include "qor/logging/log_limit.h"

namespace prismark {

// Logs the frames that stand out: hitches, and what PMX_DRAW_DROPS and PMX_TEX_LOADS ask about.
// Renderer thread only.
class FrameLog {
 public:
  FrameLog(const RenderContext& render, const FramePresenter& presenter);

  void Add(const FrameSummary& summary);

 private:
  void WatchLead(uint32_t frames_captured);
  void WatchDrawDrops(const FrameSummary& summary);
  void WatchHitches(const FrameSummary& summary);

  const RenderContext& render_;
  const FramePresenter& presenter_;
  const bool watches_lead_;
  const int32_t draw_drops_level_;

  uint32_t frames_ = 0;
  uint64_t lead_sum_ = 0;
  uint32_t largest_lead_ = 0;
  qor::LogLimit skipped_draws_lines_{400};
  // As the last frame left them.
  uint32_t drawn_ = 0;
  ReplayStats replays_;
  uint64_t texture_loads_ = 0, texture_loaded_bytes_ = 0;
};

}  // namespace prismark

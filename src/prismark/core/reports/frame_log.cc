/*
 * Compares each frame's summary with what the frame before it left behind and logs the frames that
 * stand out. Add runs once per presented frame and passes the summary to the watches that are
 * switched on; the hitch watch is entered every time. Several figures arrive as running totals, so
 * the watches store the last value and work with the difference, which is right only if they see
 * every frame.
 */
#include "prismark/core/reports/frame_log.h"

#include <algorithm>
#include <cstdlib>

#include "prismark/core/flags/flags.h"
#include "qor/base/environment.h"
#include "qor/logging/log.h"

namespace prismark {

// Both variables are read once, here. An unset or non-numeric PMX_DRAW_DROPS becomes 0, which
// turns that watch off; 1 logs drops, and 2 or more also logs frames with skipped draws.
FrameLog::FrameLog(const RenderContext& render, const FramePresenter& presenter)
    : render_(render),
      presenter_(presenter),
      watches_lead_(qor::GetEnv("PMX_TEX_LOADS") == "1"),
      draw_drops_level_(std::atoi(qor::GetEnv("PMX_DRAW_DROPS").value_or("").c_str())) {}

void FrameLog::Add(const FrameSummary& summary) {
  // Counted before the lead is taken, so that the frame just finished is not itself part of the
  // lead.
  ++frames_;
  if (watches_lead_) WatchLead(summary.frames_captured);
  if (draw_drops_level_ != 0) WatchDrawDrops(summary);
  WatchHitches(summary);
}

void FrameLog::WatchLead(uint32_t frames_captured) {
  constexpr uint32_t kInterval = 600;
  // Taking the larger value first keeps the unsigned subtraction from wrapping. With 15 frames
  // captured and 12 rendered the lead is 3; with 10 captured it is 0.
  const uint32_t lead = std::max(frames_captured, frames_) - frames_;
  lead_sum_ += lead;
  largest_lead_ = std::max(largest_lead_, lead);
  if (frames_ % kInterval != 0) return;
  QOR_LOG_INFO(
      "[prismark] frames the game has ended ahead of the renderer: {:.2f} average, {} most",
      1.0 * lead_sum_ / kInterval, largest_lead_);
  lead_sum_ = largest_lead_ = 0;
}

void FrameLog::WatchDrawDrops(const FrameSummary& summary) {
  constexpr uint32_t kLeastDraws = 200;
  const DrawStats& draws = summary.draws;
  const bool skipped =
      draws.shaders_pending + draws.pipelines_pending + draws.failed + draws.without_targets != 0;
  // Take comes last in the condition, so the limited number of lines is spent only on frames that
  // really have something to log.
  if (draw_drops_level_ >= 2 && skipped && skipped_draws_lines_.Take()) {
    QOR_LOG_INFO(
        "[prismark] skipped draws: frame {}: {} drawn; skipped {} translating, {} compiling, {} "
        "failed, {} without targets",
        summary.frame, draws.drawn, draws.shaders_pending, draws.pipelines_pending, draws.failed,
        draws.without_targets);
  }
  // Both stored values are replaced before the early return below. Otherwise the next drop would
  // be measured against an older frame.
  const ReplayStats replays = summary.replays - std::exchange(replays_, summary.replays);
  const uint32_t before = std::exchange(drawn_, draws.drawn);
  // A drop is a loss of more than a fifth after a frame of over 200 draws. After 1000 draws, 800
  // gives 4000 on both sides and is passed over, while 799 gives 3995 against 4000 and is logged.
  // The first frame compares with 0 and returns here.
  if (before <= kLeastDraws || draws.drawn * 5 >= before * 4) return;
  QOR_LOG_INFO(
      "[prismark] draw drop: frame {}: {} draws after {}; replays this frame {} ({} unread), their "
      "draws {} ({} without recorded surfaces); skipped {} translating, {} compiling, {} failed, "
      "{} without targets",
      summary.frame, draws.drawn, before, replays.calls, replays.unread, replays.draws,
      replays.unmatched, draws.shaders_pending, draws.pipelines_pending, draws.failed,
      draws.without_targets);
}

void FrameLog::WatchHitches(const FrameSummary& summary) {
  const auto growth = [](uint64_t& last, uint64_t now) { return now - std::exchange(last, now); };
  const DrawPath* path = render_.draw.get();
  // The growth is taken even when the frame turns out to be no hitch, so that a logged line shows
  // the loads of one frame and not of all since the last hitch. Before the first draw there is no
  // path and both are zero.
  const uint64_t loads = path ? growth(texture_loads_, path->texture_loads()) : 0;
  const uint64_t bytes = path ? growth(texture_loaded_bytes_, path->texture_loaded_bytes()) : 0;
  const double limit = FLAGS_prismark_hitch_ms.Get();
  // A limit of zero or less turns the watch off, and an interval exactly at the limit is not a
  // hitch.
  if (limit <= 0 || presenter_.last_interval_ms() <= limit) return;

  const DrawStats& draws = summary.draws;
  const FrameTimes& times = summary.times;
  QOR_LOG_INFO(
      "[prismark] hitch: frame {}: {:.1f} ms since the last present (GPU wait {:.1f} ms, renderer "
      "{:.1f} ms); {} draws ({} drawn); created: {} pipelines ({:.1f} ms, max {:.1f}), {} shader "
      "analyses ({:.1f} ms), {} translations done ({:.1f} ms on workers); draws skipped: {} "
      "translating, {} compiling; {} waited ({:.1f} ms); texture loads {} ({} KB); uploaded {} KB "
      "in {} copies; renderer by phase: draws {:.1f} ms, clears {:.1f}, resolves {:.1f}, effects "
      "{:.1f}, present {:.1f} (swap chain {:.1f}, submit {:.1f})",
      summary.frame, presenter_.last_interval_ms(), presenter_.last_gpu_wait_ms(), times.busy(),
      draws.draws, draws.drawn, draws.pipelines.count, draws.pipelines.total_ms,
      draws.pipelines.longest_ms, draws.analyses.count, draws.analyses.total_ms,
      draws.translations.count, draws.translations.total_ms, draws.shaders_pending,
      draws.pipelines_pending, draws.waits.count, draws.waits.total_ms, loads, bytes / kKilobyte,
      draws.memory.uploaded_bytes / kKilobyte, draws.memory.uploads, times.draws, times.clears,
      times.resolves, times.effects, times.present, times.swap_chain, times.submit);
}

}  // namespace prismark

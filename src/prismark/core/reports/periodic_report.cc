/*
 * Sums up the frame summaries and writes a block of log lines at the first frame and then at each
 * multiple of kInterval. Add puts every frame into the totals, and on a reporting frame Write
 * prints them and they are cleared. The lines mix three kinds of figures: those of the last frame
 * alone, sums or averages over the frames since the last report, and totals since the start.
 * Counters kept by other parts, such as the presenter, the queue and the resolved textures, are
 * fetched while the lines are written.
 */
#include "prismark/core/reports/periodic_report.h"

#include <algorithm>
#include <ranges>

#include "qor/logging/log.h"

namespace prismark {

// The frame is added before the test, so a report includes the frame that triggers it. The first
// report covers a single frame, which shows early in the log whether anything is drawn.
void PeriodicReport::Add(const FrameSummary& summary, const RecordedDraws* recorded) {
  Accumulate(summary);
  if (++frames_presented_ != 1 && frames_presented_ % kInterval != 0) return;
  Write(summary, recorded);
  // Cleared only after a report, so totals_.frames is the number of frames that the next report's
  // averages rest on.
  totals_ = {};
}

// Takes in every frame, whether it is reported or not. Most fields are plain sums; most_uploads
// keeps the largest single frame, which an average would hide.
void PeriodicReport::Accumulate(const FrameSummary& summary) {
  const DrawStats& draws = summary.draws;
  ++totals_.frames;
  totals_.busy_ms += summary.times.busy();
  totals_.uploads += draws.memory.uploads;
  totals_.most_uploads = std::max(totals_.most_uploads, draws.memory.uploads);
  totals_.uploaded_bytes += draws.memory.uploaded_bytes;
  totals_.unchanged_bytes += draws.memory.unchanged_bytes;
  totals_.compared_bytes += draws.memory.compared_bytes;
  totals_.ahead_windows += draws.ahead_windows;
  totals_.ahead_draws += draws.ahead_draws;
  totals_.copies_restored += draws.copies_restored;
  totals_.analyses += draws.analyses;
  totals_.pipelines += draws.pipelines;
  totals_.translations += draws.translations;
  totals_.waits += draws.waits;
  totals_.shaders_pending += draws.shaders_pending;
  totals_.pipelines_pending += draws.pipelines_pending;
  // The main view keeps sums of its own from the same draw statistics, and Write has it report
  // them with the same frame count.
  effects_.main_view().AddFrame(draws);
}

// Lines about parts that may be absent are left out rather than written with zeros: textures need
// a draw path, queries need the resolver to have been installed. ReportPacing decides by itself
// about the lines for swaps and for the thread.
void PeriodicReport::Write(const FrameSummary& last, const RecordedDraws* recorded) {
  const uint32_t frame = last.frame;
  ReportTargets(last);
  ReportDraws(last);
  effects_.Report(frame, totals_.frames);
  ReportScaling(frame);
  effects_.main_view().Report(frame, totals_.frames);
  ReportUploads(last);
  if (render_.draw) ReportTextures(frame);
  ReportDeviceMemory(frame);
  ReportPacing(last);
  ReportCreation(frame);
  if (handshake_.queries) ReportQueries(frame);
  ReportReplays(last, recorded);
  ReportFence(frame);
}

// Clears and resolves are those of the last frame, the numbers of targets are the present ones,
// and the invalidated, kept and gone reads come from the resolved textures' own counters.
void PeriodicReport::ReportTargets(const FrameSummary& last) {
  const ResolvedTextures::Counters resolved = render_.resolved.TakeCounters();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: {} clears, {} resolves ({} skipped, {} also written to the "
      "guest memory mirror for vertex reads, D140); {} render targets, {} resolve targets ({} "
      "invalidated by guest memory changes, {} kept with their memory unchanged; {} fetches in 600 "
      "frames read guest memory a resolve had written)",
      last.frame, last.clears, last.resolves.done, last.resolves.skipped, last.resolves.mirrored,
      render_.targets.size(), render_.resolved.size(), resolved.invalidated, resolved.kept,
      resolved.gone_reads);
}

// Describes the last frame, apart from the GPU times, which the timer has gathered over several
// frames. The draw path is missing until the first draw, or for good if it could not be made, so
// its shader and pipeline counts then read 0.
void PeriodicReport::ReportDraws(const FrameSummary& last) {
  const DrawStats& draws = last.draws;
  const DrawPath* path = render_.draw.get();
  const gfx::GpuTimer::Totals gpu = presenter_.timer().TakeTotals();
  // Draws that wait for a shader's translation and those that wait for the pipeline itself are
  // added into one figure here; ReportCreation lists them apart. Sizes are divided as integers, so
  // 1500 bytes are written as 1 KB.
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: {} draw calls, {} drawn, {} without targets, {} failed, {} "
      "waiting for their pipeline; {} KB uploaded in {} copies; textures: {} resolved, {} guest, "
      "{} placeholders (and {} for the other dimension); {} texture and sampler bindings set, "
      "shader resources committed in {} draws (binding sets: {} created, {} kept, D111); {} "
      "shaders, {} pipelines; GPU {:.2f} ms average, {:.2f} ms max over {} frames ({} more than 32 "
      "frames late)",
      last.frame, draws.draws, draws.drawn, draws.without_targets, draws.failed,
      draws.shaders_pending + draws.pipelines_pending, draws.memory.uploaded_bytes / kKilobyte,
      draws.memory.uploads, draws.textures.resolved, draws.textures.guest,
      draws.textures.placeholders, draws.textures.other_dimension, draws.bindings_set,
      draws.commits, draws.sets_created, draws.sets_kept, path ? path->shader_count() : 0,
      path ? path->pipeline_count() : 0, gpu.average_ms(), gpu.longest_ms, gpu.measured,
      gpu.missed);
}

void PeriodicReport::ReportScaling(uint32_t frame) {
  // Returns before the applied count is fetched, so nothing is taken from scaling that is not in
  // use.
  if (!presenter_.scaling().active()) return;
  const uint32_t applied = presenter_.scaling().TakeApplied();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: scaling into the window applied {} times in {} frames", frame,
      applied, totals_.frames);
}

// Copies and bytes are averaged over the frames since the last report. The unwatched pages and the
// size of their copy on the CPU are a present state instead, so they are read from the last frame.
void PeriodicReport::ReportUploads(const FrameSummary& last) {
  // The draws per batch are divided by at least 1, so a span without batches gives 0.0 and not a
  // division by zero. The factor 1.0 keeps the fraction: 30 draws in 12 batches are written as
  // 2.5.
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: per frame, {:.1f} buffer copies average, {} max; guest "
      "memory {:.0f} KB copied, {:.0f} KB requested again but unchanged (not copied); {} pages "
      "rewritten every frame left unwatched (D97), {:.0f} KB of them compared per frame (their "
      "copy on the CPU {} MB, D110); uploads ahead (D98): {:.1f} batches per frame, {:.1f} draws "
      "each",
      last.frame, PerFrame(totals_.uploads), totals_.most_uploads,
      PerFrame(totals_.uploaded_bytes) / kKilobyte, PerFrame(totals_.unchanged_bytes) / kKilobyte,
      last.draws.unwatched_pages, PerFrame(totals_.compared_bytes) / kKilobyte,
      last.draws.committed_copy_bytes / kMegabyte, PerFrame(totals_.ahead_windows),
      1.0 * totals_.ahead_draws / std::max<uint64_t>(1, totals_.ahead_windows));
}

// Dereferences the draw path without a test; Write calls this only when there is one. These totals
// run from the start and are not reset by a report.
void PeriodicReport::ReportTextures(uint32_t frame) {
  const DrawPath& path = *render_.draw;
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: since the start, {} guest texture loads ({} MB), {} skipped "
      "(data unchanged), {} textures not created (unsupported format); {} guest textures on the "
      "host ({} MB)",
      frame, path.texture_loads(), path.texture_loaded_bytes() / kMegabyte,
      path.texture_loads_unchanged(), path.textures_unsupported(), path.texture_count(),
      path.texture_host_bytes() / kMegabyte);
}

// The first figures come from the device's allocator, the rest from the parts that own the
// textures and targets. Without a draw path the guest textures count as 0. Whole megabytes are
// written, so anything below one appears as 0.
void PeriodicReport::ReportDeviceMemory(uint32_t frame) {
  const gfx::MemoryStats memory = render_.render_device()->GetMemoryStats();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: device memory {} MB used in {} MB of pages ({} pages), "
      "host-visible {} MB in {} MB; of it: guest textures {} MB, render targets {} MB ({}), "
      "resolved textures {} MB ({})",
      frame, memory.device_local.used_bytes / kMegabyte, memory.device_local.page_bytes / kMegabyte,
      memory.device_local.pages, memory.host_visible.used_bytes / kMegabyte,
      memory.host_visible.page_bytes / kMegabyte,
      render_.draw ? render_.draw->texture_host_bytes() / kMegabyte : 0,
      render_.targets.bytes() / kMegabyte, render_.targets.size(),
      render_.resolved.bytes() / kMegabyte, render_.resolved.size());
}

void PeriodicReport::ReportPacing(const FrameSummary& last) {
  const auto [intervals, gpu_waits] = presenter_.TakePacing();
  // Without a measured interval there is nothing to divide by. The return also leaves out the swap
  // and thread lines below, whose counters are then not fetched in this report.
  if (intervals.count == 0) return;
  // The interval is averaged over the intervals measured, but the CPU time and the GPU wait over
  // the frames reported. The CPU time is the sum of busy(), which already leaves the GPU wait out,
  // so the two can be read side by side.
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: frame interval {:.2f} ms average, {:.2f} ms max; renderer "
      "CPU {:.2f} ms per frame; waiting for the GPU {:.2f} ms per frame, {:.2f} ms max",
      last.frame, intervals.total_ms / intervals.count, intervals.longest_ms,
      PerFrame(totals_.busy_ms), PerFrame(gpu_waits.total_ms), gpu_waits.longest_ms);
  if (handshake_.presents_with_swaps) ReportSwaps(last.frame);
  if (queue_.threaded()) ReportThread(last);
}

// Reached only when frames wait for the guest's swaps. It tells by which way each frame got to the
// screen, or that a newer one replaced it.
void PeriodicReport::ReportSwaps(uint32_t frame) {
  const WaitingFrames::Counters shown = presenter_.waiting_frames().TakeCounters();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: shown with the guest's swaps (D86): {} at their swap, {} "
      "before it (two newer frames waiting), {} after waiting {} ms for it; {} skipped (a newer "
      "one's swap had executed too)",
      frame, shown.at_swap, shown.for_room, shown.timed_out, WaitingFrames::kLongestWait.count(),
      shown.skipped);
}

// The two waits belong to different threads. A full queue holds up the game's thread as it adds
// commands, while the wait for an idle queue is that of the command processor in
// Renderer::SignalGate. Long waits of the first kind mean that the renderer cannot keep up with
// the capture.
void PeriodicReport::ReportThread(const FrameSummary& last) {
  const CommandQueue::Waits for_room = queue_.TakeFullWaits();
  const CommandQueue::Waits at_signals = queue_.TakeIdleWaits();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: on its own thread (D71): {} commands in the last frame; per "
      "frame, the game's thread waited {:.2f} ms for room in the queue ({:.1f} times), the command "
      "processor {:.2f} ms at its signals ({:.1f} times); {} inline draws' data restored",
      last.frame, last.commands, PerFrame(for_room.milliseconds), PerFrame(for_room.count),
      PerFrame(at_signals.milliseconds), PerFrame(at_signals.count), totals_.copies_restored);
}

// Separates the work that holds up the render thread from the translations done on workers. The
// maxima are those of single items, so one slow pipeline stays visible beside a low sum.
void PeriodicReport::ReportCreation(uint32_t frame) {
  const Totals& all = totals_;
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: created on the render thread: {} shader analyses ({:.1f} ms, "
      "max {:.1f}), {} pipelines ({:.1f} ms, max {:.1f}); on worker threads: {} translations "
      "({:.1f} ms, max {:.1f}); draws skipped: {} while a shader was translated, {} while their "
      "pipeline compiled; offscreen draws that waited for theirs (D101): {} ({:.1f} ms, max "
      "{:.1f})",
      frame, all.analyses.count, all.analyses.total_ms, all.analyses.longest_ms,
      all.pipelines.count, all.pipelines.total_ms, all.pipelines.longest_ms, all.translations.count,
      all.translations.total_ms, all.translations.longest_ms, all.shaders_pending,
      all.pipelines_pending, all.waits.count, all.waits.total_ms, all.waits.longest_ms);
}

void PeriodicReport::ReportQueries(uint32_t frame) {
  constexpr size_t kMostListed = 8;
  const OcclusionQueries::Stats stats = render_.queries.TakeStats();
  std::string listed;
  // Lists eight addresses at most, in the container's own order, to keep the line short. With ten
  // addresses the message still gives the count of ten and ends the list with dots; with none it
  // says so.
  for (const auto& [address, samples] : stats.most_samples | std::views::take(kMostListed)) {
    listed += fmt::format(" {:#x}: {}", address, samples);
  }
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: occlusion queries: {} begun ({} most in a frame, {} over the "
      "frame's budget), {} ended, {} results arrived for {} addresses (most samples per "
      "query:{}{}); {} answered to the command processor, {} before any result",
      frame, stats.begun, stats.most_in_a_frame, stats.over_budget, stats.ended, stats.arrived,
      stats.most_samples.size(), listed.empty() ? " none" : listed,
      stats.most_samples.size() > kMostListed ? " ..." : "", stats.answered, stats.answered_early);
}

void PeriodicReport::ReportReplays(const FrameSummary& last, const RecordedDraws* recorded) {
  // The summary carries replays as totals since the start, so the last report's values are
  // subtracted and then replaced by the present ones.
  const ReplayStats replays = last.replays - std::exchange(replays_, last.replays);
  const RecordedDraws::Size size = recorded ? recorded->size() : RecordedDraws::Size{};
  // The notes are a running count too, unlike the entries, which say how many draws are kept now.
  // With 5000 notes after 4200 at the last report, 800 draws were recorded in between.
  const uint64_t noted = size.notes - std::exchange(draws_recorded_, size.notes);
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: recorded command buffers in the last 600 frames: {} runs ({} "
      "unread), {} draws, {} of them without recorded surfaces; {} draws recorded, {} kept (at "
      "most {})",
      last.frame, replays.calls, replays.unread, replays.draws, replays.unmatched, noted,
      size.entries, RecordedDraws::kCapacity);
}

// Writes the frame counts beside the queue's own fence, because the two can part: a fence that
// stands still while submissions go on is the sign looked for below.
void PeriodicReport::ReportFence(uint32_t frame) {
  constexpr uint64_t kMostSubmissionsBehind = 64;
  const Device::FenceState fence = render_.device.GetFenceState();
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: frames presented {}, completed {}; gfx queue fence next {}, "
      "completed {}",
      frame, fence.presented, fence.completed, fence.queue_next, fence.queue_completed);
  const uint64_t behind = fence.queue_next - fence.queue_completed;
  // More than 64 open submissions count as too many: with the next value at 165 and 100 completed,
  // 65 are open and the error is logged, while 64 are let pass. Take is asked last, so a healthy
  // queue does not use up the message.
  if (behind > kMostSubmissionsBehind && device_lost_message_.Take()) {
    QOR_LOG_ERROR(
        "[prismark] gfx's command queue is {} submissions behind while frames complete: the Vulkan "
        "device is probably lost (gfx does not report it in release builds)",
        behind);
  }
}

}  // namespace prismark

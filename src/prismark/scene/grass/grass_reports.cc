// What the grass writes to the log as it runs.
#include <utility>

#include "prismark/scene/grass/flags.h"
#include "prismark/scene/grass/grass.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

// The order of the tests matters: a map that is known but does not place the tufts itself, or is
// still being read, gives the second name, and the steady flag counts only without a map.
const char* ModeName(bool map_places, GrassMapData::State map) {
  if (map_places) return "every tuft on the level's map";
  if (map != GrassMapData::State::kNone) return "the level's map";
  return FLAGS_native_grass_steady.Get() ? "steady" : "from each frame's pixel";
}

}  // namespace

// Returns false so that Apply can refuse in one statement. All reasons share the five messages:
// five frames without terrain use them up, and a different reason later goes unlogged.
bool Grass::Refuse(const char* reason) {
  constexpr uint32_t kMostMessages = 5;
  if (refusals_ < kMostMessages) {
    ++refusals_;
    QOR_LOG_WARN("[prismark] grass prototype: {}", reason);
  }
  return false;
}

// Runs before Apply advances frames_, so the first report comes with the first drawn frame, then
// every 1800 drawn frames, about 30 s at 60 frames a second.
void Grass::ReportTerrain(const TerrainFrame& terrain, const grass::Position& camera) const {
  constexpr uint64_t kFramesPerReport = 1800;
  if (frames_ % kFramesPerReport != 0) return;
  const auto spaced = [](const auto& numbers) { return fmt::join(numbers, " "); };
  for (uint32_t i = 0; i < terrain.partition_count; ++i) {
    const auto& [view, draws] = terrain.partitions[i];
    QOR_LOG_INFO(
        "[prismark] grass prototype: depth partition {}: {} draws, viewport depth "
        "{:.5f}..{:.5f}, wvp w row {:.4f}, z row {:.4f}",
        i, draws, view.viewport.min_depth, view.viewport.max_depth, spaced(view.camera[3]),
        spaced(view.camera[2]));
  }
  const gfx::Viewport& viewport = terrain.view.viewport;
  QOR_LOG_INFO(
      "[prismark] grass prototype: camera {:.1f}; {} terrain draws (VS {:016X}); c20 {:.4f} c21 "
      "{:.2f} c22 {:.6f} {:.6f} {:.4f} {:.4f}; heightmap {}; viewport {:.0f},{:.0f} {:.0f}x{:.0f} "
      "depth {:.5f}..{:.5f} func {}; ndc {:.3f} + {:.3f}; {}x{} cells of {:.2f} m; heightmap view "
      "format {} (decode {})",
      spaced(camera), terrain.terrain_draws, terrain.vertex_hash, spaced(terrain.c20),
      spaced(terrain.c21), terrain.c22[0], terrain.c22[1], terrain.c22[2], terrain.c22[3],
      terrain.heightmap_width, viewport.x, viewport.y, viewport.width, viewport.height,
      viewport.min_depth, viewport.max_depth, static_cast<int>(terrain.depth_function),
      spaced(terrain.view.ndc_scale), spaced(terrain.view.ndc_offset), rings_.cells_across,
      rings_.cells_across, rings_.cell_size, terrain.heightmap->format(),
      terrain.heightmap_unorm16);
}

// Called after the placement, so the copy includes this frame's counts. While a read-back is under
// way the frame count goes on rising but no second request is made.
void Grass::RequestCounts(gfx::Context* context, uint64_t frame) {
  constexpr uint32_t kFramesPerReport = 600;
  constexpr uint64_t kReadDelay = 4;
  if (++frames_counted_ < kFramesPerReport || counts_read_back_.under_way()) return;
  counts_read_back_.Request(context, buffers_.counts, 0, frame + kReadDelay);
}

// Does nothing until a read-back is due. Apply calls it before the placement, so that clearing the
// buffer at the end cannot take this frame's counts with it.
void Grass::ReportCounts(gfx::Context* context, bool map_places, uint64_t frame) {
  const std::optional<grass::Counters> counts = counts_read_back_.Take(context, frame);
  if (!counts) return;
  // Reading and resetting in one step starts the next period. A request needs at least 600 counted
  // frames and nothing else resets the count, so the divisions below are never by zero. As a
  // double it keeps fractions: 300 over 600 gives 0.5, not 0.
  const double frames = std::exchange(frames_counted_, 0);
  if (FLAGS_native_grass_pops.Get()) {
    QOR_LOG_INFO(
        "[prismark] grass pops: per frame {:.2f} by their decision, {:.2f} by their root seen at "
        "last, {:.2f} by their fade (tufts on screen whose opacity jumped by a quarter or more)",
        counts->pops_by_decision / frames, counts->pops_by_root / frames,
        counts->pops_by_fade / frames);
  }
  // These figures are per frame except the generation, which is a total since the start.
  QOR_LOG_INFO(
      "[prismark] grass: {} rings to {:.0f} m ({} cells each, {:.2f} m in the first); per frame "
      "{:.0f} tufts drawn, {:.1f} came or went ({}), {:.0f} places seen under water; the state "
      "made again {} times in all",
      rings_.count, rings_.reach, rings_.cells_across * rings_.cells_across, rings_.cell_size,
      counts->drawn / frames, counts->came_or_went / frames, ModeName(map_places, map_.state()),
      counts->under_water / frames, generation_);
  // Clears the whole struct, the probe's answer included. That answer is requested after the
  // placement of the frame that asks, so this earlier step does not empty it first.
  context->UpdateBuffer(buffers_.counts, 0, std::array<uint8_t, sizeof(grass::Counters)>{});
}

// Apply calls this every frame but begins the timer only while the flag is set, so the log line
// depends on the timer having a report to give.
void Grass::EndTiming(gfx::Context* context) {
  timer_.End(context);
  const std::optional<gfx::GpuTimer::Totals> totals = timer_.TakeReport();
  if (!totals) return;
  QOR_LOG_INFO(
      "[prismark] grass prototype GPU time: {:.3f} ms a frame on average over {} frames (the "
      "longest {:.3f} ms)",
      totals->average_ms(), totals->measured, totals->longest_ms);
}

}  // namespace prismark

/*
 * Forwards the public calls to the running renderer, if there is one. A call looks the renderer up
 * at most once and keeps that pointer, so its test and its use concern the same object. Questions
 * fall back to a fixed answer or to false, while marks and moves are queued in the renderer and
 * dropped when none runs.
 */
#include "prismark/prismark.h"

#include <cmath>

#include "prismark/core/notes/running_renderer.h"
#include "prismark/draw/notes/hud_notes.h"
#include "prismark/draw/notes/move_notes.h"

namespace prismark {
namespace {

// `std::type_identity_t` keeps the value out of template deduction, so `T` comes from the pointer
// alone. Without it `Answer(queued, 0)` would not compile, as `uint32_t` and `int` would both be
// deduced.
template <typename T>
void Answer(T* out, const std::type_identity_t<T>& value) {
  if (out) *out = value;
}

}  // namespace

const char* Describe() {
  return "Prismark 0.6 (--prismark draws with Prismark, the Xenos path otherwise; trace and "
         "observer)";
}

bool Renders() { return RunningRenderer::Get() != nullptr; }

double AspectFactor() {
  const RunningRenderer* renderer = RunningRenderer::Get();
  return renderer ? renderer->facts().aspect_factor : 1.0;
}

void StorageProgress(uint32_t* queued, uint32_t* done, uint32_t* loading, uint32_t* finished) {
  if (const RunningRenderer* renderer = RunningRenderer::Get()) {
    return renderer->StorageProgress(queued, done, loading, finished);
  }
  Answer(queued, 0);
  Answer(done, 0);
  Answer(loading, 0);
  // Reports the work as finished, so that a caller waiting for stored pipelines does not wait for
  // a renderer that is absent.
  Answer(finished, 1);
}

void GpuBenchmarkStart() {
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->RequestBenchmark();
}

bool GpuBenchmarkResult(double* milliseconds) {
  const RunningRenderer* renderer = RunningRenderer::Get();
  const std::optional<double> result = renderer ? renderer->BenchmarkResult() : std::nullopt;
  // Tests whether a result exists, not its value: a finished benchmark that yields -1 is written
  // out and returns true.
  if (result) Answer(milliseconds, *result);
  return result.has_value();
}

bool NisSupport(bool* runs, std::string* gpu_name) {
  const RunningRenderer* renderer = RunningRenderer::Get();
  // `nis_runs` is tested for presence here. A known answer of "does not run" passes on, puts false
  // in `runs` and returns true.
  if (!renderer || !renderer->facts().nis_runs) return false;
  Answer(runs, *renderer->facts().nis_runs);
  Answer(gpu_name, renderer->facts().gpu_name);
  return true;
}

bool TemporalSupport(bool* fsr4, bool* fsr31, bool* xess, bool* dlss) {
  const RunningRenderer* renderer = RunningRenderer::Get();
  if (!renderer) return false;
  const RendererFacts::TemporalUpscalers& offered = renderer->facts().temporal;
  Answer(fsr4, offered.fsr4);
  Answer(fsr31, offered.fsr31);
  Answer(xess, offered.xess);
  Answer(dlss, offered.dlss);
  return true;
}

void SetGameAspectBox(bool on) {
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->QueueAspectBox(on);
}

void BeginView(const float* view_projection) {
  // Null is passed on unchanged, because it is the mark that closes the view.
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->QueueView(view_projection);
}

void EndViewGeometry() {
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->QueueUpscalePoint();
}

void NoteHudMarker(float x, float y) {
  // Comes before the renderer is looked up, so the marker is recorded without one too. The check
  // below keeps NaN and infinity out of the renderer's queue.
  RecordHudMarker(x, y);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->QueueHudMarker(x, y);
}

void HideCrosshair() {
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->QueueHideCrosshair();
}

void SetWeaponLayerMove(const float* move, float field_of_view_degrees) {
  if (RunningRenderer* renderer = RunningRenderer::Get()) {
    // The arguments are turned into the renderer's form during this call, and only when there is a
    // renderer to take the result.
    renderer->QueueWeaponLayerMove(WeaponLayerMoveOf(move, field_of_view_degrees));
  }
}

void SetAttachedCameraMove(const float* position, const float* move, const float* followed) {
  if (RunningRenderer* renderer = RunningRenderer::Get()) {
    renderer->QueueAttachedCameraMove(AttachedCameraMoveOf(position, move, followed));
  }
}

}  // namespace prismark

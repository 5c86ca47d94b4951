#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "prismark/core/notes/game_notes.h"
#include "prismark/draw/notes/move_notes.h"

namespace prismark {

// What the renderer finds out when it starts; constant from then on.
struct RendererFacts {
  struct TemporalUpscalers {
    bool fsr4 = false, fsr31 = false, xess = false, dlss = false;
  };

  double aspect_factor = 1;
  std::string gpu_name;
  std::optional<bool> nis_runs;  // Empty unless it was tried.
  TemporalUpscalers temporal;
};

// The renderer as its public interface sees it. Any thread.
class RunningRenderer {
 public:
  // Null while none runs.
  static RunningRenderer* Get() { return current_.load(std::memory_order_acquire); }
  static void Set(RunningRenderer* renderer) {
    current_.store(renderer, std::memory_order_release);
  }

  virtual const RendererFacts& facts() const = 0;
  virtual void StorageProgress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                               uint32_t* finished) const = 0;
  virtual void RequestBenchmark() = 0;
  virtual std::optional<double> BenchmarkResult() const = 0;
  virtual void QueueAspectBox(bool on) = 0;
  virtual void QueueView(const float* view_projection) = 0;
  virtual void QueueUpscalePoint() = 0;
  virtual void QueueHudMarker(float x, float y) = 0;
  virtual void QueueScopeView(const ScopeViewNote& view) = 0;
  virtual void QueueHideCrosshair() = 0;
  virtual void QueueWeaponLayerMove(const WeaponLayerMove& move) = 0;
  virtual void QueueAttachedCameraMove(const AttachedCameraMove& move) = 0;

 protected:
  ~RunningRenderer() = default;

 private:
  static inline std::atomic<RunningRenderer*> current_ = nullptr;
};

}  // namespace prismark

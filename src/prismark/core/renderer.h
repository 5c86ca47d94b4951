#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "prismark/core/executor.h"
#include "prismark/core/notes/running_renderer.h"

namespace prismark {

// The native renderer as a whole: it takes the window and the drawing over from the graphics
// system, which goes on running the game's command buffer for its signals, and ties the capture to
// the executor by the queue. Started and ended on the UI thread.
class Renderer final : public RunningRenderer {
 public:
  // Null, with the reason in the log unless the flag `prismark` is off, leaves the game to the
  // graphics system. What the arguments point to outlives the renderer.
  static std::unique_ptr<Renderer> Start(const Profile& profile,
                                         qor::system::IGraphicsSystem* graphics,
                                         qor::ui::Window* window,
                                         const std::filesystem::path& cache_root);
  // Once the hooks and the command processor no longer call.
  ~Renderer();

  // For the hooks, which then give the tracker.
  CommandCapture& capture() { return *capture_; }
  void SetTracker(StateTracker* tracker) { executor_.SetProducer(&*capture_, tracker); }

  // False when the thread is stuck in a command: the renderer must then be left to it.
  bool Stop() { return queue_.Stop(); }

  const RendererFacts& facts() const override { return facts_; }
  void StorageProgress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                       uint32_t* finished) const override;
  void RequestBenchmark() override { executor_.presenter().benchmark().Request(); }
  std::optional<double> BenchmarkResult() const override {
    return executor_.presenter().benchmark().result();
  }
  void QueueAspectBox(bool on) override { capture_->Queue(AspectBoxCommand{on}); }
  void QueueView(const float* view_projection) override;
  void QueueUpscalePoint() override { capture_->Queue(UpscalePointCommand{}); }
  void QueueHudMarker(float x, float y) override { capture_->Queue(HudMarkerCommand{x, y}); }
  void QueueScopeView(const ScopeViewNote& view) override {
    capture_->Queue(ScopeViewCommand{view});
  }
  void QueueHideCrosshair() override { capture_->Queue(HideCrosshairCommand{}); }
  void QueueWeaponLayerMove(const WeaponLayerMove& move) override {
    capture_->Queue(WeaponLayerMoveCommand{move});
  }
  void QueueAttachedCameraMove(const AttachedCameraMove& move) override {
    capture_->Queue(AttachedCameraMoveCommand{move});
  }

 private:
  Renderer(const Profile& profile, qor::system::IGraphicsSystem& graphics,
           const std::filesystem::path& cache_root);

  // Null, or why the graphics system must go on drawing.
  const char* TakeOverDrawing(const HostWindow& window);
  void InitializePasses(qor::ui::Window* window);
  void InitializeTargets();
  void InitializeQueries();
  void FindTemporalSupport();
  bool ChooseThread();
  // The swaps that the game has issued, if frames are to wait for theirs.
  std::optional<uint64_t> ChooseSwaps(bool threaded);
  void StartQueue();

  static void SignalGate(void* renderer);
  static void ObserveSwap(void* renderer, uint64_t executed);

  qor::system::IGraphicsSystem& graphics_;
  // Taken at the start, for the threads that call the signal gate.
  bool raise_priority_ = false;
  RendererFacts facts_;
  Handshake handshake_;
  RenderContext render_;
  CommandQueue queue_;
  Executor executor_;
  std::optional<CommandCapture> capture_;
};

}  // namespace prismark

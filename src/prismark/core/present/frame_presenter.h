#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "prismark/core/present/frame_timer.h"
#include "prismark/core/present/gpu_benchmark.h"
#include "prismark/core/present/waiting_frames.h"
#include "prismark/core/queue/command.h"
#include "prismark/core/render_context.h"
#include "prismark/device/display_gamma.h"
#include "prismark/device/overlay.h"
#include "prismark/post/scaling.h"

namespace prismark {

// The largest rectangle of the picture's aspect in the middle of the window.
BlitRect CentredFit(uint32_t width, uint32_t height, uint32_t window_width, uint32_t window_height);

// Turns the game's front buffer into the window's picture, with the front end over it, and shows
// that at once or when its swap has been executed. Renderer thread only, but for what its parts
// offer to any thread.
class FramePresenter {
 public:
  // Since the last report.
  struct Pacing {
    WorkTimes intervals;
    WorkTimes gpu_waits;
  };

  explicit FramePresenter(RenderContext& render) : render_(render) {}

  // The steps of the start; the first also tells whether NIS runs, if it has found that out.
  std::optional<bool> InitializePasses(qor::system::IGraphicsSystem* graphics);
  void InitializeOverlay(qor::ui::Window* window);
  // UI thread, once presents have ended.
  void DetachOverlay() { overlay_.Detach(); }

  void Present(const PresentCommand& command);
  // With `needs_room`, also when no further frame could wait.
  void ShowDueFrame(bool needs_room = false);

  WaitingFrames& waiting_frames() { return waiting_; }
  GpuBenchmark& benchmark() { return benchmark_; }
  const GpuBenchmark& benchmark() const { return benchmark_; }
  FrameTimer& timer() { return timer_; }
  Scaling& scaling() { return scaling_; }

  const Pacing& pacing() const { return pacing_; }
  Pacing TakePacing() { return std::exchange(pacing_, {}); }
  double last_interval_ms() const { return last_interval_ms_; }
  double last_gpu_wait_ms() const { return last_gpu_wait_ms_; }

 private:
  gfx::SwapChain& swap_chain() const { return *render_.device.swap_chain(); }

  std::optional<bool> InitializeScaling();
  // How long a present waits for the paint of the dialogs that it asked for.
  std::chrono::milliseconds OverlayPaintWait() const;
  bool EnsureFrameImage(gfx::Ref<gfx::Texture>& image);
  void PresentFrontBuffer(const PresentCommand& command, gfx::TextureView* target);
  void ComposePicture(const ResolvedTexture& source, uint32_t guest_format, int32_t swizzle,
                      gfx::TextureView* target);
  void ShowPendingFrame(const gfx::Texture& image);
  void FinishPresent();
  void FinishHiddenFrame();

  RenderContext& render_;
  DisplayGamma gamma_;
  Scaling scaling_;
  Overlay overlay_;
  qor::ui::Window* window_ = nullptr;

  WaitingFrames waiting_;
  // In turn; one more than can wait, so that no waiting picture is overwritten.
  std::array<gfx::Ref<gfx::Texture>, WaitingFrames::kCapacity + 1> frame_images_;
  uint32_t next_frame_image_ = 0;

  FrameTimer timer_;
  GpuBenchmark benchmark_;
  Pacing pacing_;
  std::optional<Stopwatch> since_last_present_;
  double last_interval_ms_ = 0;
  double last_gpu_wait_ms_ = 0;
};

}  // namespace prismark

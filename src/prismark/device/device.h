#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "prismark/device/compile_threads.h"
#include "prismark/device/frame_dump.h"
#include "prismark/gfx/swap_chain.h"

namespace prismark {

// The game's window as the device sees it. Either function may be empty.
struct HostWindow {
  gfx::NativeWindow native;
  // The window's width or height as the SDK has it; 0 when it has none.
  std::function<uint32_t(bool height)> pixel_size;
  // Tells the SDK the surface's true size.
  std::function<void(uint32_t width, uint32_t height)> real_pixel_size;
};

// The renderer's own GPU device, with its context, the swap chain on the game's window and the
// fence that counts frames. Owned by the renderer core; renderer thread only.
class Device {
 public:
  struct FenceState {
    uint64_t presented;
    uint64_t completed;
    uint64_t queue_next;
    uint64_t queue_completed;
  };

  // False after an error line; the device is then only fit to be destroyed. `amend` has the last
  // word on the description, for callers that want validation or the messages for themselves.
  bool Create(const HostWindow& window, bool want_float16,
              const std::function<void(gfx::DeviceDesc&)>& amend = {});

  gfx::RenderDevice* render_device() const { return render_device_; }
  gfx::Context* context() const { return context_; }
  gfx::SwapChain* swap_chain() const { return swap_chain_; }
  // The number of frames ended so far, shown or hidden, and of those that the GPU has finished.
  uint64_t frame() const { return frame_; }
  uint64_t completed_frame() const { return fence_->GetCompletedValue(); }
  FenceState GetFenceState() const;

  // While on, the present mode is "vsync" whatever the flag says.
  void set_vsync_forced(bool forced) { vsync_forced_ = forced; }

  // Fits the swap chain to the window. False when that has no area: the frame then ends with
  // `FinishHiddenFrame`.
  bool UpdateSize();

  // All three wait until at most two frames are in flight and return the milliseconds that took.
  // `flush_ms` is written only with PMX_PRESENT_SPLIT on.
  double Present(double* flush_ms = nullptr);
  double FinishHiddenFrame();
  double WaitForFramesInFlight();

 private:
  struct Size {
    uint32_t width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const Size&) const = default;
  };

  bool CreateRenderDevice(const gfx::DeviceDesc& desc);
  bool CreateSwapChain();
  Size WindowSize() const;
  Size SwapChainSize() const { return {swap_chain_->width(), swap_chain_->height()}; }
  void KeepSurfaceSize(Size wanted);
  void ApplyPresentMode();

  HostWindow window_;
  gfx::Ref<gfx::RenderDevice> render_device_;
  gfx::Ref<gfx::Context> context_;
  gfx::Ref<gfx::SwapChain> swap_chain_;
  gfx::Ref<gfx::Fence> fence_;
  uint64_t frame_ = 0;

  std::optional<std::string> applied_present_mode_;
  bool vsync_forced_ = false;
  // A window size that the surface did not take, so that it is not tried again every frame.
  Size kept_size_;
  int32_t size_warnings_ = 0;

  FrameDump frame_dump_;
  bool present_split_ = false;
};

}  // namespace prismark

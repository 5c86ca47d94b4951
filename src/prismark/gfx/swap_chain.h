#pragma once

#include <vector>

#include "prismark/gfx/context.h"
#include "prismark/gfx/vulkan/fifo.h"

namespace prismark::gfx {

struct NativeWindow {
  void* display = nullptr;          // The Wayland or X11 display.
  void* wayland_surface = nullptr;  // Null on X11.
  uint32_t x11_window = 0;          // 0 on Wayland.
};

enum class PresentMode : uint8_t { kImmediate, kMailbox, kFifo };

struct SwapChainDesc {
  NativeWindow window{};
  // Used only where the surface has no size of its own, as on Wayland.
  uint32_t width = 0;
  uint32_t height = 0;
  bool copy_source = false;  // Back buffers can be copied from.
};

// Three back buffers on a window, RGBA8_UNORM where the surface offers it and else BGRA8_UNORM.
// Makes itself anew whenever the surface has changed. Renderer thread only.
class SwapChain final : public Object {
 public:
  static Ref<SwapChain> Create(Context* context, const SwapChainDesc& desc);
  ~SwapChain() override;

  // 0 x 0 while the surface has no area.
  uint32_t width() const { return extent_.width; }
  uint32_t height() const { return extent_.height; }
  Format format() const { return format_; }
  PresentMode present_mode() const { return present_mode_; }

  // The surface has the last word: read the size back.
  void Resize(uint32_t width, uint32_t height);
  // The first mode that the surface supports is used from the frame after the next `Present`,
  // FIFO when it supports none. An empty list stands for MAILBOX, IMMEDIATE.
  void SetPresentModes(std::span<const PresentMode> modes);

  // This frame's picture, with undefined contents at first. Null when the surface has no area or
  // is lost.
  Texture* GetCurrentBackBuffer();
  TextureView* GetCurrentBackBufferView();
  // Flushes, shows the back buffer and finishes the context's frame.
  void Present();

 private:
  struct Image {
    Ref<Texture> texture;
    VkSemaphore drawn;
  };
  struct AcquireSemaphore {
    VkSemaphore handle;
    uint64_t submission;  // The one that waits for it.
  };

  SwapChain(Context* context, const SwapChainDesc& desc);
  bool ChooseFormat();
  PresentMode ChoosePresentMode() const;
  bool Recreate();
  bool WrapImages();
  void DestroyImages();
  VkResult Acquire();
  bool SurfaceSizeChanged() const;

  Ref<Context> context_;
  SwapChainDesc desc_;
  std::vector<PresentMode> preferred_modes_;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSwapchainKHR handle_ = VK_NULL_HANDLE;
  VkExtent2D extent_{};
  Format format_ = Format::kUnknown;
  PresentMode present_mode_ = PresentMode::kFifo;
  std::vector<Image> images_;
  Fifo<AcquireSemaphore> acquire_semaphores_;
  std::optional<uint32_t> acquired_;
  bool outdated_ = false;
};

}  // namespace prismark::gfx

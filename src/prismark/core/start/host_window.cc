/*
 * Turns the SDK's SDL window into the handles and callbacks that the device works with. The native
 * handles are read once from the window's properties, Wayland first and then X11, while sizes go
 * through the callbacks: one reads the window's current size, the other reports the real size back
 * as an SDL event.
 */
#include "prismark/core/start/host_window.h"

#include <SDL3/SDL.h>

#include "qor/logging/log.h"
#include "qor/ui/window.h"

namespace prismark {
namespace {

std::optional<gfx::NativeWindow> NativeWindowOf(SDL_Window* window) {
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  const auto pointer = [&](const char* name) {
    // A property that the window lacks comes back as null, which is how the backend in use is told
    // apart.
    return SDL_GetPointerProperty(properties, name, nullptr);
  };
  const gfx::NativeWindow wayland{
      .display = pointer(SDL_PROP_WINDOW_WAYLAND_DISPLAY_POINTER),
      .wayland_surface = pointer(SDL_PROP_WINDOW_WAYLAND_SURFACE_POINTER)};
  if (wayland.display && wayland.wayland_surface) return wayland;

  const gfx::NativeWindow x11{.display = pointer(SDL_PROP_WINDOW_X11_DISPLAY_POINTER),
                              .x11_window = static_cast<uint32_t>(SDL_GetNumberProperty(
                                  properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0))};
  if (x11.display && x11.x11_window != 0) return x11;
  return std::nullopt;
}

uint32_t HostPixelSize(const qor::ui::Window* window, bool height) {
  return height ? window->physical_height() : window->physical_width();
}

void HostRealPixelSize(SDL_WindowID window, uint32_t width, uint32_t height) {
  // A zero size is dropped here, so it never reaches the event queue.
  if (width == 0 || height == 0) return;
  SDL_Event event{};
  event.window.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
  event.window.windowID = window;
  event.window.data1 = static_cast<int32_t>(width);
  event.window.data2 = static_cast<int32_t>(height);
  if (!SDL_PushEvent(&event)) {
    QOR_LOG_WARN("[prismark] the window's real size not sent: {}", SDL_GetError());
  }
}

}  // namespace

std::optional<HostWindow> LinuxHostWindow(const qor::ui::Window* window) {
  if (!window || !window->sdl_window()) return std::nullopt;
  const std::optional<gfx::NativeWindow> native = NativeWindowOf(window->sdl_window());
  if (!native) return std::nullopt;
  QOR_LOG_INFO("[prismark] the game window is on {}", native->wayland_surface ? "Wayland" : "X11");
  // The size callback keeps the plain window pointer and must not be called once the window is
  // gone. The other keeps only the window's ID.
  return HostWindow{
      .native = *native,
      .pixel_size = std::bind_front(HostPixelSize, window),
      .real_pixel_size = std::bind_front(HostRealPixelSize, SDL_GetWindowID(window->sdl_window()))};
}

}  // namespace prismark

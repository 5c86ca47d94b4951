#pragma once

#include <vulkan/vulkan_core.h>

namespace prismark::gfx {

class Backend;
struct NativeWindow;

constexpr const char* kX11SurfaceExtension = "VK_KHR_xlib_surface";
constexpr const char* kWaylandSurfaceExtension = "VK_KHR_wayland_surface";

// Null, after a message, when the device cannot present to the window.
VkSurfaceKHR CreateSurface(Backend& backend, const NativeWindow& window);

}  // namespace prismark::gfx

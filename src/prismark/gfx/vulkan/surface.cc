/*
 * Makes a Vulkan surface for a native window, on Wayland or X11. `CreateSurface` checks the
 * handles, has the surface made through the window system's extension and keeps it if the
 * adapter's queue family can present to it. On failure the result is a null handle, and no surface
 * is left behind.
 */
#include "prismark/gfx/vulkan/surface.h"

#include "prismark/gfx/swap_chain.h"
#include "prismark/gfx/vulkan/backend.h"

// The window systems' handles only pass through here, so their headers are not needed.
using Display = struct _XDisplay;
using Window = unsigned long;
using VisualID = unsigned long;
#include <vulkan/vulkan_wayland.h>
#include <vulkan/vulkan_xlib.h>

namespace prismark::gfx {
namespace {

template <typename Function, typename Info>
VkSurfaceKHR CreateWith(Backend& backend, const char* extension, const char* function,
                        const Info& info) {
  // Has to come before the lookup, which gives a null pointer for a function of an extension that
  // is not enabled.
  if (!backend.CanPresentWith(extension)) {
    backend.Refuse("surface", fmt::format("the driver lacks {}", extension));
    return VK_NULL_HANDLE;
  }
  const auto create =
      reinterpret_cast<Function>(vkGetInstanceProcAddr(backend.instance(), function));
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  const VkResult result = create(backend.instance(), &info, nullptr, &surface);
  return backend.Created(result, "surface") ? surface : VK_NULL_HANDLE;
}

VkSurfaceKHR CreateForWindowSystem(Backend& backend, const NativeWindow& window) {
  // A Wayland surface wins if both handles are set. Otherwise `CreateSurface` has made sure that
  // there is an X11 window.
  if (window.wayland_surface) {
    return CreateWith<PFN_vkCreateWaylandSurfaceKHR>(
        backend, kWaylandSurfaceExtension, "vkCreateWaylandSurfaceKHR",
        VkWaylandSurfaceCreateInfoKHR{
            .sType = VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR,
            .display = static_cast<wl_display*>(window.display),
            .surface = static_cast<wl_surface*>(window.wayland_surface),
        });
  }
  return CreateWith<PFN_vkCreateXlibSurfaceKHR>(
      backend, kX11SurfaceExtension, "vkCreateXlibSurfaceKHR",
      VkXlibSurfaceCreateInfoKHR{
          .sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR,
          .dpy = static_cast<Display*>(window.display),
          .window = window.x11_window,
      });
}

}  // namespace

VkSurfaceKHR CreateSurface(Backend& backend, const NativeWindow& window) {
  if (!window.display || (!window.wayland_surface && !window.x11_window)) {
    backend.Refuse("surface", "no window");
    return VK_NULL_HANDLE;
  }
  const VkSurfaceKHR surface = CreateForWindowSystem(backend, window);
  if (!surface) return VK_NULL_HANDLE;
  VkBool32 supported = VK_FALSE;
  // Support depends on the surface and the queue family together, so it can be asked only once the
  // surface exists.
  vkGetPhysicalDeviceSurfaceSupportKHR(backend.adapter(), backend.queue_family(), surface,
                                       &supported);
  if (supported) return surface;
  vkDestroySurfaceKHR(backend.instance(), surface, nullptr);
  backend.Refuse("surface", "the adapter cannot present to this window");
  return VK_NULL_HANDLE;
}

}  // namespace prismark::gfx

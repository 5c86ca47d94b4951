/*
 * Defines the boolean flags of the Vulkan command processor, each with its default value, its
 * category and its help text. The two readback flags are off by default and the others are on.
 */
#include "qor/graphics/vulkan/services/flags.h"

QOR_DEFINE_BOOL(vulkan_readback_resolve, false, "GPU/Vulkan",
                "Read render-to-texture results on the CPU");
QOR_DEFINE_BOOL(vulkan_readback_memexport, false, "GPU/Vulkan",
                "Read data written by memory export in shaders on the CPU");
QOR_DEFINE_BOOL(vulkan_async_skip_incomplete_frames, true, "GPU/Vulkan",
                "When async shader compilation is enabled, skip presenting frames that used "
                "placeholder pipelines to avoid visible flashing");
QOR_DEFINE_BOOL(vulkan_submit_on_primary_buffer_end, true, "GPU/Vulkan",
                "Submit command buffer when PM4 primary buffer ends");
// The only flag here with a lifecycle of its own: a change needs a restart to take effect.
QOR_DEFINE_BOOL(vulkan_dynamic_rendering, true, "GPU/Vulkan",
                "Use VK_KHR_dynamic_rendering for Vulkan GPU emulation when supported by the "
                "device (falls back to render passes otherwise)",
                {.lifecycle = qor::cvar::Lifecycle::kRequiresRestart});

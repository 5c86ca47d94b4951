/*
 * Defines the flags that pick the Vulkan device, turn on validation, demand optional features and
 * limit the present modes, each with its default and help text.
 */
#include "qor/ui/vulkan/flags.h"

// Zero is a real index, the loader's first device, so the automatic choice needs a negative
// default.
QOR_DEFINE_INT32(vulkan_device, -1, "GPU/Vulkan",
                 "Index of the Vulkan device to use, in the loader's order (negative: automatic)");
QOR_DEFINE_BOOL(vulkan_validation, false, "GPU/Vulkan",
                "Run Vulkan under the validation layer, with its synchronisation checks");
QOR_DEFINE_BOOL(vulkan_require_geometry_shader, false, "GPU/Vulkan",
                "Refuse a device without geometry shaders instead of expanding primitives");
QOR_DEFINE_BOOL(vulkan_require_fill_mode_non_solid, false, "GPU/Vulkan",
                "Refuse a device without line and point fill instead of filling solid");
QOR_DEFINE_BOOL(vulkan_allow_present_mode_immediate, true, "GPU/Vulkan",
                "Let the presenter show frames at once, with tearing");
QOR_DEFINE_BOOL(vulkan_allow_present_mode_mailbox, true, "GPU/Vulkan",
                "Let the presenter replace a frame that waits for the display with a newer one");

// The flags of the Vulkan command processor.
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(vulkan_readback_resolve);
QOR_DECLARE_BOOL(vulkan_readback_memexport);
QOR_DECLARE_BOOL(vulkan_async_skip_incomplete_frames);
QOR_DECLARE_BOOL(vulkan_submit_on_primary_buffer_end);
QOR_DECLARE_BOOL(vulkan_dynamic_rendering);

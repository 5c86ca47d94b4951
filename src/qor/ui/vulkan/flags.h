/*
 * Declares the Vulkan flags for the code that reads them; flags.cc holds their defaults.
 */
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_INT32(vulkan_device);
QOR_DECLARE_BOOL(vulkan_validation);
QOR_DECLARE_BOOL(vulkan_require_geometry_shader);
QOR_DECLARE_BOOL(vulkan_require_fill_mode_non_solid);
QOR_DECLARE_BOOL(vulkan_allow_present_mode_immediate);
QOR_DECLARE_BOOL(vulkan_allow_present_mode_mailbox);

// The flags of the renderer core. The registry enforces no limits: their readers clamp.
#pragma once

#include "qor/cvar/flag.h"

// Declares the switches, numbers and texts that steer the renderer core, so that a source which
// includes it can read them through their FLAGS_ objects. Numbers arrive here unbounded. The HUD
// layer, for one, bounds its two scales as it reads them and compares its layout text once a
// frame.
QOR_DECLARE_STRING(prismark_motion_blur);
QOR_DECLARE_DOUBLE(prismark_motion_blur_strength);
QOR_DECLARE_BOOL(prismark_motion_blur_objects);
QOR_DECLARE_BOOL(prismark);
QOR_DECLARE_STRING(prismark_antialiasing);
QOR_DECLARE_BOOL(prismark_object_motion);
QOR_DECLARE_BOOL(prismark_camera_vote);
QOR_DECLARE_STRING(prismark_views);
QOR_DECLARE_BOOL(prismark_frame_generation);
QOR_DECLARE_BOOL(prismark_night);
QOR_DECLARE_DOUBLE(prismark_night_brightness);
QOR_DECLARE_DOUBLE(prismark_night_haze);
QOR_DECLARE_DOUBLE(prismark_night_glow);
QOR_DECLARE_DOUBLE(prismark_night_lamps);
QOR_DECLARE_DOUBLE(prismark_night_sky);
QOR_DECLARE_INT32(prismark_night_debug);
QOR_DECLARE_DOUBLE(prismark_hitch_ms);
QOR_DECLARE_DOUBLE(prismark_pipeline_wait_budget_ms);
QOR_DECLARE_BOOL(prismark_pipeline_storage);
QOR_DECLARE_BOOL(prismark_param_gen_texel_centre);
QOR_DECLARE_BOOL(prismark_wait_offscreen_pipelines);
QOR_DECLARE_BOOL(prismark_fill_screen);
QOR_DECLARE_DOUBLE(prismark_aspect);
// The HUD layer tests this text for "edges" at each frame end, so a change shows from the next
// frame on.
QOR_DECLARE_STRING(prismark_hud_layout);
// A percentage, bounded to 50 to 100: 80 gives a factor of 0.8, and 30 gives 0.5.
QOR_DECLARE_DOUBLE(prismark_hud_scale);
// Also a percentage, but it may enlarge: the bounds are 50 and 150.
QOR_DECLARE_DOUBLE(prismark_minimap_scale);
QOR_DECLARE_BOOL(prismark_debug_hud);
QOR_DECLARE_BOOL(prismark_raise_priority);
QOR_DECLARE_BOOL(prismark_thread);
QOR_DECLARE_BOOL(prismark_present_with_swaps);
QOR_DECLARE_STRING(prismark_scaling);
QOR_DECLARE_DOUBLE(prismark_sharpness);
QOR_DECLARE_DOUBLE(prismark_upscaler_sharpness);
QOR_DECLARE_DOUBLE(prismark_resolution_scale);
QOR_DECLARE_BOOL(prismark_check_nis);
QOR_DECLARE_DOUBLE(prismark_upscale_ratio);
QOR_DECLARE_DOUBLE(prismark_shadow_scale);
QOR_DECLARE_INT32(prismark_resolved_memory_mb);
QOR_DECLARE_INT32(prismark_upload_ahead);

/*
 * Defines the renderer's settings, each with a name, a default, a category and a help text. Other
 * code reads them as FLAGS_ plus the name at the point of use, so the moment of reading decides
 * when a change takes effect: some are read at each draw or frame end, others once when the draw
 * path is created. The definitions enforce no ranges, so a reader must clamp what it cannot
 * accept. Zero has no common meaning: it may switch a feature off, choose a value automatically or
 * be an ordinary amount.
 */
#include "prismark/core/flags/flags.h"

QOR_DEFINE_STRING(prismark_motion_blur, "off", "Prismark",
                  "The renderer's own motion blur on the main 3D view: off, low, medium or high");
QOR_DEFINE_DOUBLE(
    prismark_motion_blur_strength, 50, "Prismark",
    "Motion blur strength, 0 to 100: the exposure in percent of a sixtieth of a second");
QOR_DEFINE_BOOL(
    prismark_motion_blur_objects, true, "Prismark",
    "Objects that move on their own (soldiers, vehicles) also blur by their own motion");
QOR_DEFINE_BOOL(prismark, false, "Prismark",
                "Draw the game with Prismark instead of the plug-in's emulation of the console "
                "GPU; if it cannot start, the plug-in draws");
QOR_DEFINE_STRING(
    prismark_antialiasing, "smaa", "Prismark",
    "off, a spatial mode on the finished scene (smaa, fxaa), or a temporal upscaler (taa, dlaa, "
    "dlss_quality, fsr_native, fsr_quality, ...); one that cannot start falls back to SMAA");
QOR_DEFINE_BOOL(prismark_object_motion, true, "Prismark",
                "With a temporal upscaler: motion vectors of their own for objects that move on "
                "their own; false: the camera's motion only");
QOR_DEFINE_BOOL(prismark_camera_vote, false, "Prismark",
                "With a temporal upscaler: find the camera's motion by a vote of the main view's "
                "draws instead of the game's view hook");
QOR_DEFINE_STRING(
    prismark_views, "", "Prismark",
    "With a temporal upscaler, where the main 3D view starts and ends: hooks (the game's view "
    "hooks), auto (found from the draws) or empty (the profile's choice)");
QOR_DEFINE_BOOL(prismark_frame_generation, false, "Prismark",
                "Ask the temporal upscaler for a generated frame between each two of the game's");
QOR_DEFINE_BOOL(prismark_night, false, "Prismark",
                "Draw the finished scene as a moonlit night, before the HUD");
QOR_DEFINE_DOUBLE(prismark_night_brightness, 1, "Prismark",
                  "Moonlight brightness: 1 the default, 0.5 darker, 2 brighter");
QOR_DEFINE_DOUBLE(prismark_night_haze, 700, "Prismark",
                  "Distance in metres at which the night haze hides about two thirds of the view");
QOR_DEFINE_DOUBLE(prismark_night_glow, 1, "Prismark",
                  "How strongly muzzle flashes, tracers, fire and explosions keep their own light "
                  "at night; 0: not at all");
QOR_DEFINE_DOUBLE(
    prismark_night_lamps, 1, "Prismark",
    "How strongly the level's lamps light their surroundings and glow; 0: not at all");
QOR_DEFINE_DOUBLE(prismark_night_sky, 1, "Prismark",
                  "The night sky's stars, Milky Way and moon; 0: none, 1: the default");
QOR_DEFINE_INT32(
    prismark_night_debug, 0, "Prismark",
    "Night tests: 1 shows each pixel's place in the world as 5 m checks, 2 the lights alone");
// Read at each frame end and handed to the presenter's timer, so a change applies while the game
// runs.
QOR_DEFINE_DOUBLE(
    prismark_hitch_ms, 0, "Prismark",
    "Log what the renderer did in a frame that took more than this many milliseconds; 0: off");
// Read for each draw, with a negative value taken as 0. The age is that of the draw's first colour
// target or, without one, its depth target; a target still counts as new two frames after the one
// it was made in.
QOR_DEFINE_DOUBLE(
    prismark_pipeline_wait_budget_ms, 2, "Prismark",
    "Draws into offscreen targets older than a few frames wait for their pipelines at most this "
    "many milliseconds a frame, then are skipped; a new target's draws wait up to 3 s");
// Read once, when the first draw creates the draw path, so a later change has no effect on it. It
// also needs a cache root; with an empty one nothing is stored whatever the flag says.
QOR_DEFINE_BOOL(prismark_pipeline_storage, true, "Prismark",
                "Keep the shaders and pipelines used between runs, and prepare them at start");
// Takes effect just when the profile's pixel_centre_correction is set as well. Like the storage
// flag, it is read once, at the creation of the draw path.
QOR_DEFINE_BOOL(
    prismark_param_gen_texel_centre, true, "Prismark",
    "Where the profile asks for it, pixel shaders that read their position get the host pixel's "
    "centre less one guest pixel; false: floor(position) divided by the scale");
// The size tested is that of the draw's lead target: the first colour target present, or else the
// depth target. A draw with no target at all does not wait on account of this flag.
QOR_DEFINE_BOOL(prismark_wait_offscreen_pipelines, true, "Prismark",
                "A draw into a target not of the game's output size waits for its shaders and "
                "pipeline; false: it is skipped, as the scene's draws are");
QOR_DEFINE_BOOL(prismark_fill_screen, true, "Prismark",
                "Fill an output that is not 16:9 by widening the game's cameras; false: the 16:9 "
                "image with bars");
// The values are width divided by height: 3440x1440 gives 2.3889, and 32 divided by 9 gives
// 3.5556.
QOR_DEFINE_DOUBLE(prismark_aspect, 0, "Prismark",
                  "With prismark_fill_screen, the image's aspect ratio (2.3889 for 21:9, 3.5556 "
                  "for 32:9); 0: the output's");
// For scale, a centred 16:9 box on a 2560x1080 output is 1920 wide and leaves 320 pixels at either
// side.
QOR_DEFINE_STRING(prismark_hud_layout, "edges", "Prismark",
                  "The HUD on an output wider than 16:9: edges (its left and right thirds at the "
                  "screen's edges) or centered (all of it in a 16:9 box)");
QOR_DEFINE_DOUBLE(prismark_hud_scale, 100, "Prismark",
                  "The HUD's size in percent of the game's, 50 to 100");
QOR_DEFINE_DOUBLE(prismark_minimap_scale, 100, "Prismark",
                  "The size of the HUD's bottom-left group in percent of the game's, 50 to 150");
QOR_DEFINE_BOOL(prismark_debug_hud, false, "Prismark", "Log the HUD layer's draws every 10 s");
QOR_DEFINE_BOOL(prismark_raise_priority, false, "Prismark",
                "Ask for a raised priority of the thread that waits for the renderer; it has no "
                "effect on this system");
QOR_DEFINE_BOOL(prismark_thread, true, "Prismark",
                "Run the renderer on a thread of its own; false: inside the game's Direct3D calls");
QOR_DEFINE_BOOL(prismark_present_with_swaps, false, "Prismark",
                "Show each frame when the command processor executes its swap instead of when the "
                "game calls Present; needs prismark_thread");
QOR_DEFINE_STRING(prismark_scaling, "bilinear", "Prismark",
                  "How the image is scaled into the window: bilinear, fsr (AMD FidelityFX Super "
                  "Resolution 1) or nis (NVIDIA Image Scaling)");
// The default is negative because 0 is itself a valid strength and could not stand for "not set".
QOR_DEFINE_DOUBLE(prismark_sharpness, -1, "Prismark",
                  "Sharpening when presenting, 0 to 1: AMD CAS with bilinear, RCAS with fsr, NIS's "
                  "own with nis; negative: the filter's default");
QOR_DEFINE_DOUBLE(prismark_upscaler_sharpness, 0, "Prismark",
                  "With AMD FSR 4 or FSR 3.1 as the antialiasing: its own sharpening, 0 to 1");
// As an example of the automatic choice, a 1280x720 image fits a 2560x1440 output at a scale of 2.
QOR_DEFINE_DOUBLE(prismark_resolution_scale, 0, "Prismark",
                  "Host pixels per guest pixel, never below the game's own size; 0: the largest at "
                  "which the image fits the output");
QOR_DEFINE_BOOL(prismark_check_nis, false, "Prismark",
                "Ask the GPU at start whether NVIDIA Image Scaling runs on it, for the menus, even "
                "when another scaling is chosen");
// A scale of 3 taken from the output becomes 2 at a ratio of 1.5, while a ratio of 0.5 would
// double it. Zero stands for no change and must not be used as a divisor.
QOR_DEFINE_DOUBLE(prismark_upscale_ratio, 0, "Prismark",
                  "Divides a render scale taken from the output: 1.5 Quality, 1.7 Balanced, 2 "
                  "Performance; under 1 supersamples; 0 or 1: the output's own");
// With a render scale of 2, a value of 1.5 still gives 2, while 4 turns a 1024 texel guest map
// into 4096 host texels a side.
QOR_DEFINE_DOUBLE(
    prismark_shadow_scale, 0, "Prismark",
    "Host pixels per guest pixel in shadow maps; 0, or below the render scale: the render scale");
// Read at each frame end, with a negative value taken as 0. The minute is counted in frames, from
// the measured rate but at least 3600, so at a steady 30 frames a second it lasts two minutes.
QOR_DEFINE_INT32(prismark_resolved_memory_mb, 384, "Prismark",
                 "Resolved textures unused for a minute that still hold the game's resolve are "
                 "kept while all the resolved textures take at most this many MB, as the console's "
                 "memory keeps a resolve until something writes there; above it the least recently "
                 "used are freed (D96). 0: freed after a minute unused, as before D96");
QOR_DEFINE_INT32(prismark_upload_ahead, 256, "Prismark",
                 "The vertex and index data of up to this many queued draws are uploaded together; "
                 "0: each draw uploads its own");

// The flags of the backend-independent GPU code. Only the plug-in registers them (target
// qor_graphics_flags, which tests of that code link too).
#pragma once

#include "qor/cvar/flag.h"

// X(kind, name, default, description[, FlagOptions]) for the flags of the code that the program
// holds as well. There each variable is a mirror of the plug-in's; see mirror/flag_mirror.h.
// clang-format off
#define QOR_GPU_SHARED_FLAGS(X)                                                                    \
  X(STRING, dump_shaders, "", "Folder to write guest shaders and their translations to")           \
  X(BOOL, gpu_allow_invalid_fetch_constants, false,                                                \
    "Use texture and vertex fetch constants whose type is marked invalid")                         \
  X(BOOL, half_pixel_offset, true, "Follow the guest's pixel centre convention")                   \
  X(BOOL, resolve_resolution_scale_fill_half_pixel_offset, true,                                   \
    "Fill the top and left edges that the half-pixel offset leaves uncovered in scaled resolves")  \
  X(BOOL, force_convert_line_loops_to_strips, false, "Always convert line loops to line strips")   \
  X(BOOL, force_convert_quad_lists_to_triangle_lists, false,                                       \
    "Always convert quad lists to triangle lists")                                                 \
  X(BOOL, force_convert_triangle_fans_to_lists, false,                                             \
    "Always convert triangle fans to triangle lists")                                              \
  X(INT32, primitive_processor_cache_min_indices, 0,                                               \
    "Fewest indices for which a conversion is kept for the rest of the frame",                     \
    {.minimum = 0, .maximum = 1000000})                                                            \
  X(INT32, texture_cache_memory_limit_render_to_texture, 24,                                       \
    "MiB of the texture limits that grow with the draw resolution scale")                          \
  X(INT32, texture_cache_memory_limit_soft, 384,                                                   \
    "MiB of textures above which those unused for a while are destroyed")                          \
  X(INT32, texture_cache_memory_limit_hard, 768,                                                   \
    "MiB of textures above which unused ones are destroyed at once")                               \
  X(INT32, texture_cache_memory_limit_soft_lifetime, 30,                                           \
    "Seconds that an unused texture is kept above the soft limit")                                 \
  X(BOOL, gpu_3d_to_2d_texture, true,                                                              \
    "Sample problematic 3D textures through 2D-compatible wrappers")                               \
  X(INT32, anisotropic_override, 3,                                                                \
    "Anisotropic filtering: -1 as the game asks, 0 off, 1 to 5 for 1x to 16x",                     \
    {.minimum = -1, .maximum = 5})                                                                 \
  X(INT32, draw_resolution_scale_x, 1, "Host pixels for each guest pixel, horizontally")           \
  X(INT32, draw_resolution_scale_y, 1, "Host pixels for each guest pixel, vertically")             \
  X(INT32, resolution_scale, 1, "Draw resolution scale of each axis whose own scale is 1")         \
  X(BOOL, pre_mask_resolve_l2_block, true,                                                         \
    "Mask blocks of scaled resolves before scanning them; results do not depend on it")            \
  X(BOOL, snorm16_render_target_full_range, true, "Use full range for SNORM16 render targets")
// clang-format on

#define QOR_GPU_DECLARE_FLAG(kind, name, ...) QOR_DECLARE_##kind(name);
// Declares one variable for each entry of the shared list, among them the FLAGS_half_pixel_offset
// that viewport.cc reads. Only the kind and the name are used; the default, the description and
// the options fall into the variadic part and are dropped. flags.cc expands the same list into
// definitions, so the two cannot drift apart. The helper macro is undefined right after, which
// keeps it out of the files that include this header.
QOR_GPU_SHARED_FLAGS(QOR_GPU_DECLARE_FLAG)
#undef QOR_GPU_DECLARE_FLAG

// These exist in the plug-in only.
QOR_DECLARE_BOOL(async_shader_compilation);
QOR_DECLARE_BOOL(store_shaders);
QOR_DECLARE_BOOL(clear_memory_page_state);
// Concerns memory export only; results of resolves have their own setting in readback_resolve.
QOR_DECLARE_BOOL(readback_memexport);
// Double buffering is not possible for every readback, so the full synchronous path remains as the
// fallback even when this is on.
QOR_DECLARE_BOOL(readback_memexport_fast);
// A string rather than a switch, with the documented values none, fast, some and full. Code that
// relies on fast or some must accept data that is a frame old.
QOR_DECLARE_STRING(readback_resolve);
// Matters only when a guest pixel covers several host pixels. At a scale of 3 by 3 the block has
// nine, and this selects the middle one; at 1 by 1 there is nothing to choose.
QOR_DECLARE_BOOL(readback_resolve_half_pixel_offset);
QOR_DECLARE_BOOL(occlusion_query_enable);
// Starts at 1000. It is a number of samples, not a switch.
QOR_DECLARE_INT32(query_occlusion_fake_sample_count);
// Takes one of the names none, fxaa or fxaa_extreme, and starts as none.
QOR_DECLARE_STRING(swap_post_effect);
QOR_DECLARE_BOOL(native_2x_msaa);
QOR_DECLARE_BOOL(gamma_render_target_as_unorm16);
// Does not affect the depth bounds of the host viewport: viewport.cc rounds those to nearest even
// whenever its caller asks for the conversion, without reading this flag.
QOR_DECLARE_BOOL(depth_float24_round);
// Separate from depth_float24_round: this one says where the conversion happens, that one how the
// lost bits are treated.
QOR_DECLARE_BOOL(depth_float24_convert_in_pixel_shader);
QOR_DECLARE_BOOL(depth_transfer_not_equal_test);
// Applies only when a direct resolve is possible, so turning it on does not remove the need for
// the other path.
QOR_DECLARE_BOOL(direct_host_resolve);
// The default of 0 is the middle of the documented range, -50 to 50.
QOR_DECLARE_DOUBLE(vn_brightness);
// The default of 1 is likewise the middle of its range, 0.5 to 1.5.
QOR_DECLARE_DOUBLE(vn_gamma);

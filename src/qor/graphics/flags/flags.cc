/*
 * Defines the GPU flags with their defaults and descriptions, all in the "GPU" category. The
 * shared ones come from expanding the list in flags.h, so a new entry there needs no edit here.
 * Each of the others is written out below and needs a declaration of the same kind in the header.
 */
#include "qor/graphics/flags/flags.h"

// `kind` is pasted into the macro's name, so BOOL selects QOR_DEFINE_BOOL. The preprocessor splits
// options such as {.minimum = -1, .maximum = 5} at the comma, as braces do not protect it; taking
// the rest as variadic arguments puts the pieces back together unchanged.
#define QOR_GPU_DEFINE_FLAG(kind, name, initial, ...) \
  QOR_DEFINE_##kind(name, initial, "GPU", __VA_ARGS__);
QOR_GPU_SHARED_FLAGS(QOR_GPU_DEFINE_FLAG)

QOR_DEFINE_BOOL(async_shader_compilation, true, "GPU",
                "Compile shaders and create pipelines asynchronously in background threads. This "
                "reduces stutter but may cause brief visual artifacts while pipelines are being "
                "prepared.");
QOR_DEFINE_BOOL(store_shaders, true, "GPU", "Keep shaders and pipelines between runs");
QOR_DEFINE_BOOL(clear_memory_page_state, false, "GPU",
                "Upload guest memory again each frame, except what the GPU has written");
QOR_DEFINE_BOOL(readback_memexport, false, "GPU",
                "Read data written by memory export in shaders on the CPU");
QOR_DEFINE_BOOL(readback_memexport_fast, true, "GPU",
                "Use fast double-buffered memexport readback when possible, with automatic "
                "fallback to full synchronous readback");
// The choice trades age against speed: the two delayed modes hand the CPU the previous frame's
// data, while the full mode waits for the current result.
QOR_DEFINE_STRING(readback_resolve, "none", "GPU",
                  "Controls CPU readback of render-to-texture resolve results.\n"
                  " none: Disable readback (default)\n"
                  " fast: Read previous frame (delayed, copy every frame)\n"
                  " some: Read previous frame (delayed, copy on cache miss)\n"
                  " full: Immediate sync readback (accurate but stalls)");
QOR_DEFINE_BOOL(readback_resolve_half_pixel_offset, false, "GPU",
                "When draw resolution scaling is active, sample from the center of each scaled "
                "block during resolve readback downscale");
QOR_DEFINE_BOOL(occlusion_query_enable, true, "GPU", "Enable host occlusion query handling");
// A count above zero, so a query answered with it reports something visible.
QOR_DEFINE_INT32(query_occlusion_fake_sample_count, 1000, "GPU",
                 "Fake sample count for occlusion queries");
QOR_DEFINE_STRING(swap_post_effect, "none", "GPU", "Swap post effect: none, fxaa, fxaa_extreme");
QOR_DEFINE_BOOL(native_2x_msaa, true, "GPU", "Enable native 2x MSAA");
QOR_DEFINE_BOOL(gamma_render_target_as_unorm16, false, "GPU",
                "Store gamma render targets as linear 16-bit values");
QOR_DEFINE_BOOL(depth_float24_round, false, "GPU",
                "Round depth to the nearest 24-bit float instead of truncating it");
QOR_DEFINE_BOOL(depth_float24_convert_in_pixel_shader, false, "GPU",
                "Convert depth to 24-bit float in pixel shaders");
QOR_DEFINE_BOOL(depth_transfer_not_equal_test, true, "GPU",
                "Use not-equal test for depth transfer");
QOR_DEFINE_BOOL(direct_host_resolve, false, "GPU",
                "Resolve from host render targets directly to shared memory when possible");
QOR_DEFINE_DOUBLE(vn_brightness, 0.0, "GPU", "Picture brightness, -50 to 50");
QOR_DEFINE_DOUBLE(vn_gamma, 1.0, "GPU", "Picture gamma, 0.5 to 1.5");

/*
 * Describes this game to Prismark in one constant table: where the Direct3D device and its objects
 * keep their state, and which guest callers matter to the renderer. Nothing is computed while the
 * game runs, and PrismarkProfile only hands out the table.
 */
#include "varnok/guest/prismark_engine/profile.h"

namespace varnok {
namespace {

// Stands in three entries below. The one for CPU reads also gives a size and a format, since the
// caller alone would not set it apart.
constexpr uint32_t kSceneResolveCaller = 0x82586834;

// Many entries depend on each other. Each float constant area is 256 vectors of 16 bytes, so 0x780
// + 0x1000 = 0x1780 and the next ends at 0x2780. From the second register block on, a row's first
// number plus four times its third gives the next row's first: 0x28CC + 4 * 21 = 0x2920. The
// height takes bits 3 to 17 and the width bits 18 to 31, without overlap.
constexpr prismark::Profile kProfile{
    .name = "Varnok (4E2B7D30)",
    .xdk_version = "2.0.7978",
    .device_layout = {.vs_constants_dirty = 0,
                      .ps_constants_dirty = 8,
                      .fetch_constants_dirty = 24,
                      .fetch_dirty_slot0_bit = 31,
                      .command_buffer_write = 48,
                      .fetch_constants = 0x480,
                      .vs_float_constants = 0x780,
                      .ps_float_constants = 0x1780,
                      .bool_loop_constants = 0x2780},
    .register_blocks = {{{0x2880, 0x2000, 16},
                         {0x28CC, 0x2100, 21},
                         {0x2920, 0x2180, 5},
                         {0x2934, 0x2200, 12},
                         {0x2964, 0x2280, 21},
                         {0x29B8, 0x2300, 38},
                         {0x2A50, 0x2380, 8},
                         {0, 0, 0}}},
    .device_offsets = {.flags = 0x2ABC,
                       .vertex_declaration = 0x2E30,
                       .index_buffer = 0x309C,
                       .render_targets = 0x30A0,
                       .depth_stencil = 0x30B0,
                       .pixel_shader = 0x319C,
                       .vertex_shader = 0x31A0,
                       .predication_mask = 0x31AC,
                       .inline_draw_position = 0x3484},
    .recording_flags_offset = 0x2ABC,
    .recording_mask = 0x80,
    .object_layout = {.fetch_constant = 28,
                      .surface_info = 24,
                      .color_depth_info = 28,
                      .size = 36,
                      .width_shift = 18,
                      .width_bits = 14,
                      .height_shift = 3,
                      .height_bits = 15},
    .buffer_base_offset = 24,
    .buffer_size_offset = 28,
    .output_width = 1280,
    .output_height = 720,
    .scene_resolve_caller = kSceneResolveCaller,
    .upscale_resolve_caller = kSceneResolveCaller,
    .effects_caller = 0x825868A4,
    .cpu_read_resolves =
        {{{.caller = kSceneResolveCaller, .width = 64, .height = 64, .format = 6}}},
    .camera_widening = true,
    .box_2d_after_composite = true,
    .pixel_centre_correction = true,
};

}  // namespace

const prismark::Profile& PrismarkProfile() { return kProfile; }

}  // namespace varnok

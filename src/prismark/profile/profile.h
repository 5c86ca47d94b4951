// All that the renderer knows of one game: how its copy of the console's Direct3D library lays out
// its objects, and which of its calls mark the points of a frame. The port supplies one constant
// record. Offsets count bytes in guest objects; callers are guest return addresses.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "prismark/profile/object_layout.h"

namespace prismark {

// Where the device object keeps its constants and its dirty masks of 64 bits.
struct DeviceLayout {
  // One bit for four constants, from the most significant down.
  uint32_t vs_constants_dirty = kUnknownOffset;
  uint32_t ps_constants_dirty = kUnknownOffset;
  uint32_t fetch_constants_dirty = kUnknownOffset;
  // Slot s has bit `fetch_dirty_slot0_bit` - s.
  uint32_t fetch_dirty_slot0_bit = kUnknownOffset;
  // Holds a guest address; the next packet goes 4 bytes after it.
  uint32_t command_buffer_write = kUnknownOffset;
  uint32_t fetch_constants = kUnknownOffset;
  uint32_t vs_float_constants = kUnknownOffset;
  uint32_t ps_float_constants = kUnknownOffset;
  uint32_t bool_loop_constants = kUnknownOffset;
};

// False, after a warning in the name of `who`, when a field is missing.
bool DeviceLayoutComplete(const DeviceLayout& layout, const char* who);

// Consecutive GPU registers of which the device object keeps copies.
struct RegisterBlock {
  uint32_t device_offset = 0;
  uint16_t first_register = 0;
  uint16_t count = 0;
};

struct DeviceOffsets {
  uint32_t flags = kUnknownOffset;
  uint32_t vertex_declaration = kUnknownOffset;
  uint32_t index_buffer = kUnknownOffset;
  uint32_t render_targets = kUnknownOffset;  // Four object addresses.
  uint32_t depth_stencil = kUnknownOffset;
  uint32_t pixel_shader = kUnknownOffset;
  uint32_t vertex_shader = kUnknownOffset;
  uint32_t predication_mask = kUnknownOffset;
  // Holds the position reserved for the draw packet of a begun inline draw.
  uint32_t inline_draw_position = kUnknownOffset;
};

// A resolve whose destination the game reads on the CPU.
struct CpuReadResolve {
  uint32_t caller = 0;  // 0: the entry is not in use.
  // 0, or a negative format: any.
  uint32_t second_caller = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t format = -1;
};

// A float constant in which shaders expect {width, height, 1 / width, 1 / height} of a texture.
struct TextureSizeConstant {
  uint8_t stage = 0;  // 0 vertex, 1 pixel.
  uint32_t constant = 0;
  uint32_t fetch_constant = 0;
};

struct Profile {
  const char* name = "";
  const char* xdk_version = "";

  DeviceLayout device_layout;
  std::array<RegisterBlock, 8> register_blocks{};
  DeviceOffsets device_offsets;
  // The device's byte, and its bit, that tell whether a command buffer is being recorded.
  uint32_t recording_flags_offset = kUnknownOffset;
  uint8_t recording_mask = 0;
  ObjectLayout object_layout;
  // In vertex and index buffer objects.
  uint32_t buffer_base_offset = kUnknownOffset;
  uint32_t buffer_size_offset = kUnknownOffset;

  // Of the game's back buffer.
  uint32_t output_width = 0;
  uint32_t output_height = 0;

  // The resolve that copies the finished 3D scene; the second caller, one frame up, may be 0.
  uint32_t scene_resolve_caller = 0;
  uint32_t scene_resolve_second_caller = 0;
  bool antialias_once = false;
  bool game_marks_views = false;
  uint32_t upscale_resolve_caller = 0;
  // The resolve at which the opaque scene's effects run.
  uint32_t effects_caller = 0;
  std::array<CpuReadResolve, 4> cpu_read_resolves{};

  bool layer_2d_motion = false;
  uint64_t layer_2d_motion_callback = 0;
  // The game's cameras may be widened to fill a wider window.
  bool camera_widening = false;
  bool box_2d_after_composite = false;
  std::span<const TextureSizeConstant> texture_size_constants;
  bool pixel_centre_correction = false;
};

}  // namespace prismark

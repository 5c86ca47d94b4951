// The graphics library's state. The host's renderer reads the fields whose offsets are asserted.
#pragma once

#include "sample/maths/maths.h"
#include "sample/title/d3d/resources.h"

namespace sample::d3d {

// A run of registers of which the device keeps a copy.
struct RegisterBlock {
  uint32_t offset;  // In the device.
  regno::Range registers;
};

inline constexpr RegisterBlock kRegisterBlocks[] = {
    {0x2880, {0x2000, 16}}, {0x28CC, {0x2100, 21}}, {0x2920, {0x2180, 5}}, {0x2934, {0x2200, 12}},
    {0x2964, {0x2280, 21}}, {0x29B8, {0x2300, 38}}, {0x2A50, {0x2380, 8}},
};

// Bits of Device::state_dirty. Those below them stand for the register blocks.
inline constexpr uint64_t kShadersDirty = 1 << 8;
inline constexpr uint64_t kScissorDirty = 1 << 9;
inline constexpr uint64_t kBoolLoopDirty = 1 << 10;

// A bit of Device::flags.
inline constexpr uint8_t kRecording = 0x80;

struct Rect {
  int32_t left, top, right, bottom;
};

// The strides and formats of vertices are part of the shaders, so this only names a layout.
struct VertexDeclaration {
  uint32_t stride;
};

struct Device {
  // What the GPU has not been told yet. A bit stands for four constants, the highest bit for the
  // first; fetch constant n has bit 31 - n.
  uint64_t vertex_constants_dirty;
  uint64_t pixel_constants_dirty;
  uint64_t state_dirty;
  uint64_t fetch_constants_dirty;
  uint8_t gap0[16];
  // Packets fill a segment upwards and the data that they refer to fills it downwards.
  uint32_t* last_word;
  uint32_t* data_begin;
  uint8_t gap1[0x480 - 56];

  uint32_t fetch_constants[regno::kFetchConstants.count];
  Vec4 vertex_constants[xenos::kFloatConstantsPerStage];
  Vec4 pixel_constants[xenos::kFloatConstantsPerStage];
  uint32_t bool_loop_constants[regno::kBoolLoopConstants.count];
  uint8_t gap2[0x2880 - 0x2820];
  uint32_t register_copies[(0x2A70 - 0x2880) / 4];
  uint8_t gap3[0x2ABC - 0x2A70];

  uint8_t flags;
  uint8_t gap4[0x2E30 - 0x2ABD];
  const VertexDeclaration* declaration;
  uint8_t gap5[0x309C - 0x2E34];
  const Buffer* indexes;
  const Surface* targets[xenos::kMaxColorRenderTargets];
  const Surface* depth_buffer;
  uint8_t gap6[0x319C - 0x30B4];
  const Shader* pixel_shader;
  const Shader* vertex_shader;
  uint8_t gap7[0x31AC - 0x31A4];
  uint32_t predication;
  uint8_t gap8[0x3484 - 0x31B0];
  // The last word of the draw that BeginVertices has written and EndVertices will commit.
  uint32_t* inline_draw_end;

  Rect scissor;
  // The whole picture of a tiled pass, and empty outside one.
  Rect tiled_area;
  uint32_t present_interval;

  bool is_tiling() const { return tiled_area.right != 0; }
};

static_assert(offsetof(Device, fetch_constants_dirty) == 24);
static_assert(offsetof(Device, last_word) == 48);
static_assert(offsetof(Device, fetch_constants) == 0x480);
static_assert(offsetof(Device, vertex_constants) == 0x780);
static_assert(offsetof(Device, pixel_constants) == 0x1780);
static_assert(offsetof(Device, bool_loop_constants) == 0x2780);
static_assert(offsetof(Device, register_copies) == kRegisterBlocks[0].offset);
static_assert(offsetof(Device, flags) == 0x2ABC);
static_assert(offsetof(Device, declaration) == 0x2E30);
static_assert(offsetof(Device, targets) == 0x30A0);
static_assert(offsetof(Device, depth_buffer) == 0x30B0);
static_assert(offsetof(Device, pixel_shader) == 0x319C);
static_assert(offsetof(Device, predication) == 0x31AC);
static_assert(offsetof(Device, inline_draw_end) == 0x3484);

}  // namespace sample::d3d

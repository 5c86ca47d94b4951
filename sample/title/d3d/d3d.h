// A small Direct3D: each call keeps the device's copy of the state, which the host's own renderer
// reads, and writes the packets from which the emulated GPU draws the same picture. The routines
// with C linkage lie at the addresses that the renderer hooks. One thread only.
#pragma once

#include "qor/graphics/guest/sample_counts.h"
#include "sample/title/d3d/device.h"

namespace sample::d3d {

// Starts the GPU. There is one device.
Device* CreateDevice();

// State.

struct Viewport {
  uint32_t x, y, width, height;
  float near_depth, far_depth;
};

enum class Blend { kOpaque, kAlpha, kAdd };
enum class Cull { kNone, kBack, kFront };  // Front faces are counter-clockwise.

struct DepthState {
  xenos::CompareFunction test = xenos::CompareFunction::kAlways;
  bool writes = false;
  // The stencil is off while it always passes and keeps its value.
  xenos::CompareFunction stencil_test = xenos::CompareFunction::kAlways;
  xenos::StencilOp stencil_pass = xenos::StencilOp::kKeep;
  uint8_t stencil_reference = 0;
};

extern "C" {
// Also sets the viewport and the scissor to all of target 0, or of a depth buffer without one.
void SetRenderTarget(Device* device, uint32_t index, const Surface* surface);
void SetDepthStencilSurface(Device* device, const Surface* surface);
void SetViewport(Device* device, const Viewport* viewport);
void SetScissorRect(Device* device, const Rect* rect);
void SetVertexShader(Device* device, const Shader* shader);
// Without one, draws write depth only.
void SetPixelShader(Device* device, const Shader* shader);
void SetShaderGPRAllocation(Device* device, uint32_t flags, uint32_t vertex_registers,
                            uint32_t pixel_registers);
void SetVertexDeclaration(Device* device, const VertexDeclaration* declaration);
// Stream n is vertex fetch constant 95 - n.
void SetStreamSource(Device* device, uint32_t stream, const Buffer* buffer, uint32_t offset,
                     uint32_t stride);
void SetIndices(Device* device, const Buffer* buffer);
void SetTexture(Device* device, uint32_t sampler, const Texture* texture);
void SetVertexShaderConstantF(Device* device, uint32_t start, const Vec4* data, uint32_t count);
void SetPixelShaderConstantF(Device* device, uint32_t start, const Vec4* data, uint32_t count);
}

inline void SetShaders(Device* device, microcode::Name vertex, microcode::Name pixel) {
  SetVertexShader(device, GetShader(vertex));
  SetPixelShader(device, GetShader(pixel));
}

// A register of kRegisterBlocks; only the bits of `mask` change.
void SetRegister(Device* device, uint32_t number, uint32_t value, uint32_t mask = ~0u);
void SetFloatRegister(Device* device, uint32_t number, float value);
void SetDepthState(Device* device, const DepthState& state);
void SetBlend(Device* device, Blend blend);
void SetCull(Device* device, Cull cull);
void SetAlphaTest(Device* device, xenos::CompareFunction test, float reference = 0);
// Whether the index of all ones starts a new strip.
void SetPrimitiveReset(Device* device, bool enabled);
// Whether pixel shaders find the pixel's position in r0.
void SetGeneratedPosition(Device* device, bool enabled);
// For patches; 0 turns tessellation off.
void SetTessellation(Device* device, float level);
void SetBoolConstant(Device* device, uint32_t index, bool value);
void SetLoopConstant(Device* device, uint32_t index, uint8_t count, uint8_t start, uint8_t step);

// Drawing.

extern "C" {
void DrawVertices(Device* device, xenos::PrimitiveType type, uint32_t start, uint32_t count);
void DrawIndexedVertices(Device* device, xenos::PrimitiveType type, uint32_t base_vertex,
                         uint32_t start_index, uint32_t index_count);
// These two carry at most kMaxInlineBytes of vertices with the commands, as stream 0.
void DrawVerticesUP(Device* device, xenos::PrimitiveType type, uint32_t count, const void* data,
                    uint32_t stride);
// Returns where the vertices go. EndVertices must be the device's next call.
void* BeginVertices(Device* device, xenos::PrimitiveType type, uint32_t count, uint32_t stride);
// Tell the GPU that the CPU has written what it reads.
void FlushCpuRange(const void* start, const void* end);
void TextureUnlock(const Texture* texture);
}

void EndVertices(Device* device);

inline constexpr uint32_t kMaxInlineBytes = 32 << 10;

// What the shader plain.vs reads.
struct PlainVertex {
  Vec3 position;
  Vec4 color;
};

// Clearing and resolving.

inline constexpr uint32_t kClearTarget0 = 0x01;  // The next three bits are the other targets.
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;

// The lowest bits of a resolve's flags are the number of the target, or this.
inline constexpr uint32_t kResolveDepth = 4;
// Shifted left by a sample's number, takes that sample instead of the average.
inline constexpr uint32_t kResolveSample0 = 0x10;
// The colour is for targets of 8 bits a component.
inline constexpr uint32_t kResolveClearsTarget = 0x100;
inline constexpr uint32_t kResolveClearsDepth = 0x200;

struct Point {
  int32_t x, y;
};

// A null rectangle is the whole surface. The host expects a float to use up an integer register,
// which `skipped` does.
extern "C" {
void ClearF(Device* device, uint32_t flags, const Rect* rect, const Vec4* color, float depth,
            uint32_t skipped, uint32_t stencil);
// The rectangle moves to `point` by whole tiles of the texture, or to its corner without one.
void Resolve(Device* device, uint32_t flags, const Rect* rect, const Texture* destination,
             const Point* point, uint32_t level, uint32_t face, const Vec4* clear_color,
             float clear_depth);
}

// Recorded commands and tiling.

struct CommandBuffer {
  uint32_t* words;  // In physical memory.
  uint32_t capacity;
  uint32_t length = 0;
};

// Between these two the device's calls go into the buffer, which must have room for them.
void BeginCommandBuffer(Device* device, CommandBuffer* buffer);
void EndCommandBuffer(Device* device);

extern "C" {
void RunCommandBuffer(Device* device, const CommandBuffer* buffer);
// Up to EndTiling, calls address a picture larger than the bound surfaces, and run once for each of
// its tiles. The first tile is at the origin, `tiles` must last, and the pass must fit a segment.
void BeginTiling(Device* device, uint32_t flags, uint32_t count, const Rect* tiles);
// Limits the draws and resolves that follow to the tiles whose bits are set; 0 stands for all.
void SetPredication(Device* device, uint32_t mask);
// The pass resolves its own tiles; the other arguments are zero.
void EndTiling(Device* device, uint32_t resolve_flags, const Rect* resolve_rects,
               const Texture* destination);
}

// Occlusion queries.

struct Query {
  Device* device;
  xenos::SampleCounts* counts;  // In physical memory.
  uint32_t fence;
};

inline constexpr uint32_t kQueryEnd = 1;
inline constexpr uint32_t kQueryBegin = 2;
inline constexpr uint32_t kQueryWait = 1;

Query CreateQuery(Device* device);

extern "C" {
void QueryIssue(Query* query, uint32_t flags);
// False while the number of samples that passed is not known.
bool QueryGetData(Query* query, uint32_t* samples, uint32_t size, uint32_t flags);
}

// Presenting.

// Gives the 10-bit level that the display shows for each of 256.
void SetGammaRamp(Device* device, uint32_t (*level)(uint32_t));
// Returns when the GPU has run everything so far.
void BlockUntilIdle(Device* device);

extern "C" {
void Swap(Device* device, const Texture* front_buffer, const void* parameters);
// Swaps, and then waits for the frame before this one and for the present interval.
void Present(Device* device, const Texture* front_buffer);
}

}  // namespace sample::d3d

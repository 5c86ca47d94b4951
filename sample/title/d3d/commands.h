// Inside the library: the way of packets to the GPU. They are written into segments, and a ring
// buffer calls each full segment and signals a fence after it.
#pragma once

#include "sample/title/d3d/d3d.h"

namespace sample::d3d {

void StartRing(Device* device);

extern "C" {
// Sends the current segment off and starts the next.
void KickSegment(Device* device);
// Waits until the GPU is done with the next segment. Any segment has room for `words`.
void NewSegment(Device* device, uint32_t words);
}

// The fence that follows the current segment.
uint32_t NextFence();
bool HasPassed(uint32_t fence);
void WaitForFence(Device* device, uint32_t fence);
// Returns the count of vertical blanks, once it has reached `count`.
uint32_t WaitForVerticalBlank(uint32_t count);

// Makes room for all of the device's state, a few more packets and so many bytes of data.
void Reserve(Device* device, uint32_t data_bytes = 0);
// Lasts until the GPU has run the current segment.
void* AllocateData(Device* device, uint32_t bytes);

// Two coordinates in one register.
constexpr uint32_t Pair(int32_t x, int32_t y) { return (x & 0x7FFF) | (y & 0x7FFF) << 16; }

inline void Write(Device* device, auto... words) { ((*++device->last_word = Word(words)), ...); }

inline void WriteRegisters(Device* device, uint32_t first, auto... values) {
  Write(device, pm4::MakeType0Header(first, sizeof...(values)), values...);
}

inline void WriteCommand(Device* device, pm4::Opcode opcode, auto... payload) {
  Write(device, pm4::MakeType3Header(opcode, sizeof...(payload)), payload...);
}

// Send what is dirty: the registers and shaders, or these and all constants.
void FlushRegisters(Device* device);
void FlushState(Device* device);
void MarkAllDirty(Device* device);
void SetDefaultState(Device* device);

// Points a vertex fetch constant at data until the next flush of the constants.
void WriteVertexFetch(Device* device, uint32_t constant, const void* data, uint32_t size);
// Draws vertices in their order.
void WriteDraw(Device* device, xenos::PrimitiveType type, uint32_t start, uint32_t count);

inline constexpr uint32_t kFirstStreamConstant = xenos::kVertexFetchConstantCount - 1;

// All of the bound surfaces.
Rect SurfaceRect(const Device* device);
void ResetViewport(Device* device);

// Lets a routine draw with registers and shaders of its own, and puts the caller's back.
class SavedState {
 public:
  explicit SavedState(Device* device);
  ~SavedState();

 private:
  Device* device_;
  uint32_t registers_[sizeof(Device::register_copies) / 4];
  const Shader* vertex_shader_;
  const Shader* pixel_shader_;
  Rect scissor_;
};

}  // namespace sample::d3d

/*
 * Turns draw calls into packets. The entry points reserve room, flush the state that has changed
 * and only then write the draw, because the GPU draws with whatever the packets ahead of it have
 * set. Vertices handed over by pointer go through BeginVertices, which places them in the
 * segment's data area and leaves the draw uncommitted until EndVertices moves the write position
 * past it.
 */
#include "sample/title/base/fixed_address.h"
#include "sample/title/d3d/commands.h"

namespace sample::d3d {
namespace {

// No draw depends on a visibility query.
void WriteDrawPacket(Device* device, uint32_t index_offset, auto... draw_registers) {
  // The draw initiator carries a count but no start, so the first vertex, or the base vertex of an
  // indexed draw, travels in this register.
  WriteRegisters(device, regno::VGT_INDX_OFFSET, index_offset);
  // Only a draw under a mask carries the predicate bit; with a mask of 0 it runs for all tiles.
  const bool is_predicated = device->predication != 0;
  Write(device,
        pm4::MakeType3Header(pm4::Opcode::DRAW_INDX, 1 + sizeof...(draw_registers), is_predicated),
        0, draw_registers...);
}

}  // namespace

void WriteDraw(Device* device, xenos::PrimitiveType type, uint32_t start, uint32_t count) {
  WriteDrawPacket(device, start,
                  pm4::MakeDrawInitiator(type, xenos::SourceSelect::kAutoIndex, count));
}

ROUTINE_AT(0x8217F868, void, DrawVertices)
(Device* device, xenos::PrimitiveType type, uint32_t start, uint32_t count) {
  Reserve(device);
  FlushState(device);
  WriteDraw(device, type, start, count);
}

ROUTINE_AT(0x8217FC58, void, DrawIndexedVertices)
(Device* device, xenos::PrimitiveType type, uint32_t base_vertex, uint32_t start_index,
 uint32_t index_count) {
  const xenos::IndexFormat format = device->indexes->index_format;
  const bool is_wide = format == xenos::IndexFormat::kInt32;
  const auto endian = is_wide ? xenos::Endian::kSwapBytesIn32 : xenos::Endian::kSwapBytesIn16;
  Reserve(device);
  // The restart index is all ones at the width of the indexes, so it follows the bound buffer. It
  // is set before the flush so that it reaches the GPU ahead of this draw.
  SetRegister(device, regno::VGT_MULTI_PRIM_IB_RESET_INDX,
              is_wide ? xenos::kVertexIndexMask : 0xFFFF);
  FlushState(device);
  WriteDrawPacket(device, base_vertex,
                  pm4::MakeDrawInitiator(type, xenos::SourceSelect::kDMA, index_count, format),
                  PhysicalAddress(device->indexes->data) + start_index * GetIndexSize(format),
                  index_count | Word(endian) << 30);
}

ROUTINE_AT(0x8217F388, void*, BeginVertices)
(Device* device, xenos::PrimitiveType type, uint32_t count, uint32_t stride) {
  // The vertices are counted in here, before any packet is written, since they share the segment
  // with the packets.
  Reserve(device, count * stride);
  FlushState(device);
  void* vertices = AllocateData(device, count * stride);
  WriteVertexFetch(device, kFirstStreamConstant, vertices, count * stride);
  // The draw lies beyond the write position until it is committed.
  uint32_t* const committed = device->last_word;
  WriteDraw(device, type, 0, count);
  device->inline_draw_end = device->last_word;
  // A packet written now would land on top of the draw, which is why EndVertices has to come next.
  device->last_word = committed;
  return vertices;
}

void EndVertices(Device* device) { device->last_word = device->inline_draw_end; }

ROUTINE_AT(0x8217F820, void, DrawVerticesUP)
(Device* device, xenos::PrimitiveType type, uint32_t count, const void* data, uint32_t stride) {
  memcpy(BeginVertices(device, type, count, stride), data, count * stride);
  EndVertices(device);
}

ROUTINE_AT(0x82178310, void, FlushCpuRange)(const void*, const void*) { guest::Synchronize(); }

ROUTINE_AT(0x821722D0, void, TextureUnlock)(const Texture* texture) {
  // The size is in bytes and texels() points to words of four, hence the division.
  FlushCpuRange(texture->texels(), texture->texels() + texture->size_bytes() / 4);
}

}  // namespace sample::d3d

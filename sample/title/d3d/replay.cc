// Commands that run more than once: recorded buffers and tiled passes.

#include "sample/title/base/fixed_address.h"
#include "sample/title/d3d/commands.h"

namespace sample::d3d {
namespace {

// What a recording interrupts.
struct Recording {
  CommandBuffer* buffer;
  uint32_t* last_word;
  uint32_t* data_begin;
} recording;

// `tiles` is the caller's array, read again in EndTiling. `first_word` is where the packets that
// the later tiles replay begin.
struct TiledPass {
  const Rect* tiles;
  uint32_t count;
  const uint32_t* first_word;
} pass;

// `bins` has one bit for each tile, which the GPU compares with the mask from SetPredication. The
// offset brings the tile's corner to the origin of the surface: a tile whose top is 256 is moved
// by -256.
void SelectTile(Device* device, uint32_t bins, const Rect& tile) {
  WriteCommand(device, pm4::Opcode::SET_BIN_SELECT, 0, bins);
  WriteRegisters(device, regno::PA_SC_WINDOW_OFFSET, Pair(-tile.left, -tile.top));
}

}  // namespace

void BeginCommandBuffer(Device* device, CommandBuffer* buffer) {
  recording = {buffer, device->last_word, device->data_begin};
  // The write position is the last word used, so an empty buffer has it one word before the start,
  // and EndCommandBuffer then finds a length of 0.
  device->last_word = buffer->words - 1;
  device->data_begin = buffer->words + buffer->capacity;
  device->flags |= kRecording;
  // The buffer may run after any other state, so it has to carry all that its draws need.
  MarkAllDirty(device);
}

void EndCommandBuffer(Device* device) {
  recording.buffer->length = device->last_word + 1 - recording.buffer->words;
  device->last_word = recording.last_word;
  device->data_begin = recording.data_begin;
  device->flags &= ~kRecording;
  // What was set during the recording went into the buffer alone, so the main stream has to be
  // told everything again.
  MarkAllDirty(device);
}

ROUTINE_AT(0x82177CF8, void, RunCommandBuffer)(Device* device, const CommandBuffer* buffer) {
  Reserve(device);
  WriteCommand(device, pm4::Opcode::INDIRECT_BUFFER, PhysicalAddress(buffer->words),
               buffer->length);
  // The buffer leaves its own state in the GPU, which need not match the device's copy.
  MarkAllDirty(device);
}

// The first tile runs the pass where it is written; the others call back into it.
ROUTINE_AT(0x82172B98, void, BeginTiling)
(Device* device, uint32_t, uint32_t count, const Rect* tiles) {
  // The pass starts on a new segment because EndTiling replays it as one unbroken run of words.
  KickSegment(device);
  Rect& area = device->tiled_area;
  // The union needs only the far edges, as the first tile is at the origin: bottoms of 256 and 512
  // give a picture 512 high.
  for (uint32_t i = 0; i < count; ++i) {
    area.right = Max(area.right, tiles[i].right);
    area.bottom = Max(area.bottom, tiles[i].bottom);
  }
  ResetViewport(device);
  SelectTile(device, 1, tiles[0]);
  // Taken after SelectTile, so that a replay does not select the first tile again.
  pass = {tiles, count, device->last_word + 1};
  MarkAllDirty(device);
}

ROUTINE_AT(0x82172A28, void, SetPredication)(Device* device, uint32_t mask) {
  Reserve(device);
  device->predication = mask;
  // A mask without bits would match no tile, so 0 is sent as all ones.
  WriteCommand(device, pm4::Opcode::SET_BIN_MASK, 0, mask ? mask : ~0u);
}

ROUTINE_AT(0x82172F10, void, EndTiling)(Device* device, uint32_t, const Rect*, const Texture*) {
  // This comes before the length is taken, so each replay also ends with the mask reset.
  SetPredication(device, 0);
  const uint32_t length = device->last_word + 1 - pass.first_word;
  // Tile 0 has already run in place. With three tiles, the replays select bins 2 and 4.
  for (uint32_t i = 1; i < pass.count; ++i) {
    SelectTile(device, 1 << i, pass.tiles[i]);
    WriteCommand(device, pm4::Opcode::INDIRECT_BUFFER, PhysicalAddress(pass.first_word), length);
  }
  // All bins and a zero offset, so that what follows the pass is neither skipped nor shifted.
  SelectTile(device, ~0u, {});
  device->tiled_area = {};
  ResetViewport(device);
  MarkAllDirty(device);
}

}  // namespace sample::d3d

/*
 * Gathers from the registers where an indexed draw's indexes lie, how many can be read and how
 * they are stored, and reads single ones. GetGuestIndexes settles the limits and the byte order
 * once, and Read relies on both without checking them again.
 */
#include "qor/graphics/draw/guest_indexes.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/memory/memory.h"

namespace qor::graphics {
namespace {

using xenos::Endian;
using xenos::IndexFormat;
using xenos::PrimitiveType;

// A 16-bit index has no halves to exchange.
Endian NormalizeEndian(Endian endian, IndexFormat format) {
  if (format == IndexFormat::kInt32) return endian;
  // Reversing four bytes also swaps the two within each half, which is the part that a 16-bit
  // index keeps.
  const bool swaps_bytes = endian == Endian::kSwapBytesIn16 || endian == Endian::kSwapBytesIn32;
  return swaps_bytes ? Endian::kSwapBytesIn16 : Endian::kNoSwap;
}

std::optional<uint32_t> GetResetIndex(const RegisterFile& regs, reg::VGT_DRAW_INITIATOR draw) {
  const PrimitiveType type = draw.prim_type;
  const bool is_connected = type == PrimitiveType::kLineStrip || type == PrimitiveType::kLineLoop ||
                            type == PrimitiveType::kTriangleStrip ||
                            type == PrimitiveType::kTriangleFan;
  if (!is_connected || !regs.Get<reg::PA_SU_SC_MODE_CNTL>().multi_prim_ib_ena) return std::nullopt;
  const uint32_t index = regs.Get<reg::VGT_MULTI_PRIM_IB_RESET_INDX>().reset_indx;
  // A 16-bit index can never equal a larger reset value, so such a draw has no reset at all.
  if (draw.index_size == IndexFormat::kInt16 && index > UINT16_MAX) return std::nullopt;
  return index;
}

}  // namespace

// `position` must be below `count`. The stored index is widened before the swap, so the normalized
// byte order matters: a swap across 32 bits would turn 0x1234 into 0x34120000, not 0x3412.
uint32_t GuestIndexes::Read(const memory::Memory& memory, uint32_t position) const {
  const uint32_t stored = format == IndexFormat::kInt16
                              ? memory.TranslatePhysical<uint16_t>(address)[position]
                              : memory.TranslatePhysical<uint32_t>(address)[position];
  return xenos::GpuSwap(stored, endian) & xenos::kVertexIndexMask;
}

GuestIndexes GetGuestIndexes(const RegisterFile& regs) {
  const auto draw = regs.Get<reg::VGT_DRAW_INITIATOR>();
  const auto buffer = regs.Get<reg::VGT_DMA_SIZE>();
  const uint32_t index_size = xenos::GetIndexSize(draw.index_size);
  const uint32_t address =
      AlignDown(regs[regno::VGT_DMA_BASE] & xenos::kPhysicalAddressMask, index_size);
  // The last limit stops at the end of physical memory: 6 bytes before it, three 16-bit indexes
  // remain.
  return {.address = address,
          .count = std::min<uint32_t>({draw.num_indices, buffer.num_indices,
                                       (xenos::kPhysicalMemorySize - address) / index_size}),
          .format = draw.index_size,
          .endian = NormalizeEndian(buffer.swap_mode, draw.index_size),
          .reset_index = GetResetIndex(regs, draw)};
}

}  // namespace qor::graphics

#pragma once

#include <cstdint>
#include <optional>

#include "qor/graphics/guest/register_file.h"

namespace qor::memory {
class Memory;
}

namespace qor::graphics {

// The indexes of an indexed draw, in guest physical memory.
struct GuestIndexes {
  // Aligned to the size of an index.
  uint32_t address = 0;
  // No more than the index buffer and the rest of memory hold.
  uint32_t count = 0;
  xenos::IndexFormat format = {};
  // For 16-bit indexes, kNoSwap or kSwapBytesIn16.
  xenos::Endian endian = {};
  // Empty when no index resets the primitive, as in all lists.
  std::optional<uint32_t> reset_index;

  uint32_t size_bytes() const { return count * xenos::GetIndexSize(format); }
  // The value that the guest means.
  uint32_t Read(const memory::Memory& memory, uint32_t position) const;

  bool operator==(const GuestIndexes&) const = default;
};

GuestIndexes GetGuestIndexes(const RegisterFile& regs);

}  // namespace qor::graphics

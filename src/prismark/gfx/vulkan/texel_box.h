#pragma once

#include <optional>

#include "prismark/gfx/context.h"

namespace prismark::gfx {

// A region that has been checked against its texture.
struct TexelBox {
  VkImageSubresourceLayers subresource;
  VkOffset3D offset;
  VkExtent3D extent;
  uint32_t block_size;
  uint32_t block_bytes;
  uint32_t row_bytes;
  uint32_t rows;  // Of blocks.

  uint64_t packed_bytes() const { return uint64_t{row_bytes} * rows * extent.depth; }
  // From the first byte to the last in memory of these pitches; empty when they are too small.
  std::optional<uint64_t> SpannedBytes(uint32_t row_pitch, uint32_t slice_pitch) const;
  // Packs the box's rows tightly. The data must be as long as `SpannedBytes` says.
  void Pack(const TextureData& data, uint8_t* out) const;
  bool FitsIn(const TextureData& data) const;
  // The copy between this box and buffer memory of the given pitches.
  VkBufferImageCopy BufferCopy(uint64_t buffer_offset, uint32_t row_pitch = 0,
                               uint32_t slice_pitch = 0) const;
};

// Empty when the region leaves its level or cuts through blocks. The aspect is colour or depth.
std::optional<TexelBox> ResolveRegion(const TextureDesc& desc, const TextureRegion& region);

}  // namespace prismark::gfx

/*
 * Checks a region against its mip level and turns it into a box of blocks, then does the byte
 * arithmetic for copying that box to or from linear memory. `ResolveRegion` comes first: the other
 * methods rely on its non-zero, clipped extent. They share `ResolvePitches`, so the length check,
 * the CPU copy and the Vulkan copy read the same pitches alike.
 */
#include "prismark/gfx/vulkan/texel_box.h"

#include <algorithm>
#include <cstring>

#include "qor/base/bits.h"

namespace prismark::gfx {
namespace {

// The length along one axis, 0 when invalid. A last block may reach past the level's edge.
uint32_t ResolveAxis(uint32_t start, uint32_t length, uint32_t level, uint32_t block) {
  // Zero can mark failure because a start inside the level always leaves at least one texel.
  if (start >= level || start % block != 0) return 0;
  const uint32_t rest = level - start;
  if (length == 0) return rest;
  // With level 10, block 4 and start 8, two texels remain: a length of 4 is accepted and clipped
  // to 2, while 5 gives 0.
  if (length >= rest) return length <= qor::AlignUp(rest, block) ? rest : 0;
  return length % block == 0 ? length : 0;
}

struct Pitches {
  uint64_t row, slice;
};

Pitches ResolvePitches(const TexelBox& box, uint32_t row_pitch, uint32_t slice_pitch) {
  // A zero pitch means tightly packed. The sums are made in 64 bits so that large pitches do not
  // wrap.
  const uint64_t row = row_pitch ? row_pitch : box.row_bytes;
  // A slice pitch has no meaning for a single slice, so it is ignored there.
  return {row, slice_pitch && box.extent.depth > 1 ? slice_pitch : row * box.rows};
}

}  // namespace

std::optional<TexelBox> ResolveRegion(const TextureDesc& desc, const TextureRegion& region) {
  if (region.mip >= desc.mip_levels || region.layer >= desc.layers()) return std::nullopt;
  const FormatInfo& format = GetFormatInfo(desc.format);
  const MipInfo level = GetMipInfo(desc, region.mip);
  const uint32_t block = format.block_size;
  const VkExtent3D extent{ResolveAxis(region.x, region.width, level.width, block),
                          ResolveAxis(region.y, region.height, level.height, block),
                          ResolveAxis(region.z, region.depth, level.depth, 1)};
  if (!extent.width || !extent.height || !extent.depth) return std::nullopt;
  const bool depth = format.depth_stencil();
  // Only the depth aspect is addressed, so a texel counts 4 bytes whatever the format's own block
  // size.
  const uint32_t block_bytes = depth ? 4 : format.block_bytes;
  return TexelBox{
      .subresource = {depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT, region.mip,
                      region.layer, 1},
      .offset = {static_cast<int32_t>(region.x), static_cast<int32_t>(region.y),
                 static_cast<int32_t>(region.z)},
      .extent = extent,
      .block_size = block,
      .block_bytes = block_bytes,
      .row_bytes = qor::DivRoundUp(extent.width, block) * block_bytes,
      .rows = qor::DivRoundUp(extent.height, block),
  };
}

std::optional<uint64_t> TexelBox::SpannedBytes(uint32_t row_pitch, uint32_t slice_pitch) const {
  const Pitches pitch = ResolvePitches(*this, row_pitch, slice_pitch);
  if (pitch.row < row_bytes || pitch.slice < pitch.row * rows) return std::nullopt;
  // Padding after the last row is not needed. Depth 2, 3 rows of 24 bytes and pitches 32 and 96
  // give 96 + 64 + 24 = 184.
  return (extent.depth - 1) * pitch.slice + (rows - 1) * pitch.row + row_bytes;
}

bool TexelBox::FitsIn(const TextureData& data) const {
  const auto spanned = SpannedBytes(data.row_pitch, data.slice_pitch);
  return spanned && *spanned <= data.bytes.size();
}

void TexelBox::Pack(const TextureData& data, uint8_t* out) const {
  const Pitches pitch = ResolvePitches(*this, data.row_pitch, data.slice_pitch);
  for (uint32_t z = 0; z < extent.depth; ++z) {
    for (uint32_t row = 0; row < rows; ++row, out += row_bytes) {
      std::memcpy(out, data.bytes.data() + z * pitch.slice + row * pitch.row, row_bytes);
    }
  }
}

VkBufferImageCopy TexelBox::BufferCopy(uint64_t buffer_offset, uint32_t row_pitch,
                                       uint32_t slice_pitch) const {
  const Pitches pitch = ResolvePitches(*this, row_pitch, slice_pitch);
  // Vulkan wants these lengths in texels: a row of 32 bytes with 8-byte blocks of 4 texels gives
  // 16. Pitches must be whole blocks and whole rows for the divisions to be exact.
  return {
      .bufferOffset = buffer_offset,
      .bufferRowLength = static_cast<uint32_t>(pitch.row / block_bytes * block_size),
      .bufferImageHeight = static_cast<uint32_t>(pitch.slice / pitch.row * block_size),
      .imageSubresource = subresource,
      .imageOffset = offset,
      .imageExtent = extent,
  };
}

}  // namespace prismark::gfx

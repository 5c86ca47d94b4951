/*
 * Plans how a load shader writes a texture's guest levels to a host buffer and how the buffer is
 * then copied to the image. The constructor goes through the levels in ascending order, adding a
 * stored level with its shader constants where one is needed and a copy region for each level.
 * Small mips packed into one tail share a single stored level, and their copies find their places
 * inside it. `size_` grows with each stored level and gives the next one its offset, so the order
 * of calls matters.
 */
#include "qor/graphics/texture/load_layout.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/graphics/guest/format_info.h"

namespace qor::graphics {
namespace {

uint32_t MipSize(uint32_t size, uint32_t level) { return std::max(size >> level, 1u); }

// The table counts the two texels that a 4:2:2 block becomes as one host block.
uint32_t GetHostBlockBytes(LoadShaderIndex shader) {
  const uint32_t bytes = kLoadShaderInfo[static_cast<size_t>(shader)].bytes_per_host_block;
  const bool makes_pairs =
      shader == LoadShaderIndex::kGBGR8ToRGB8 || shader == LoadShaderIndex::kBGRG8ToRGB8;
  return makes_pairs ? bytes / 2 : bytes;
}

}  // namespace

// The request with the values derived from it. Members are initialized in the order of
// declaration, and later ones read `format` and `is_3d`, so those must stay first. The key's
// format must have a FormatInfo.
struct TextureLoadLayout::Shape : TextureLoadRequest {
  explicit Shape(const TextureLoadRequest& request) : TextureLoadRequest(request) {}

  const FormatInfo& format = *FormatInfo::Get(key.format);
  const bool is_3d = key.dimension == xenos::DataDimension::k3D;
  // Array slices and cube faces are not depth: they are counted as layers.
  const uint32_t depth = is_3d ? key.depth_or_array_size() : 1;
  // In texels.
  const uint32_t host_block_width = block_compressed ? format.block_width : 1;
  const uint32_t host_block_height = block_compressed ? format.block_height : 1;
  const uint32_t host_block_bytes = GetHostBlockBytes(load_shader);
  const uint32_t blocks_per_thread =
      1u << kLoadShaderInfo[static_cast<size_t>(load_shader)].guest_x_blocks_per_thread_log2;
};

TextureLoadLayout::TextureLoadLayout(const TextureLoadRequest& request) {
  const Shape shape(request);
  layer_count_ = shape.is_3d ? 1 : request.key.depth_or_array_size();
  // Even where the base level is packed itself, the mips have a tail of their own.
  const uint32_t last_stored = std::max(request.guest_layout.packed_level, 1u);
  const uint32_t last = request.load_mips ? request.key.mip_max_level : 0;
  for (uint32_t level = request.load_base ? 0 : 1; level <= last; ++level) {
    // The first level is 0 or 1 and `last_stored` is at least 1, so something is stored before
    // AddCopy looks for the latest entry.
    if (level <= last_stored) AddStoredLevel(shape, level);
    AddCopy(shape, level, stored_[stored_count_ - 1]);
  }
}

void TextureLoadLayout::AddStoredLevel(const Shape& shape, uint32_t level) {
  const TextureKey& key = shape.key;
  const uint32_t slot = std::min(level, shape.guest_layout.packed_level);
  const auto& guest = level == 0 ? shape.guest_layout.base : shape.guest_layout.mips[slot];
  VkExtent3D size{MipSize(key.width(), level), MipSize(key.height(), level),
                  MipSize(shape.depth, level)};
  // A tail is loaded whole, so its size is the extent of all it contains and not that of this
  // level.
  if (level >= shape.guest_layout.packed_level) {
    size = {guest.extent_x_blocks * shape.format.block_width,
            guest.extent_y_blocks * shape.format.block_height, shape.is_3d ? guest.extent_z : 1};
  }
  const uint32_t width_blocks = DivRoundUp(size.width, shape.format.block_width) * shape.scale_x;
  const uint32_t scale_area = shape.scale_x * shape.scale_y;

  StoredLevel& stored = stored_[stored_count_++];
  stored.is_mip = level != 0;
  // Each thread writes a fixed number of blocks, so rows are padded to whole threads. A row of 25
  // blocks at 8 a thread becomes 32, which is 128 host blocks if blocks 4 texels wide are
  // decompressed and 32 if they are kept.
  stored.host_row_length = AlignUp(width_blocks, shape.blocks_per_thread) *
                           (shape.format.block_width / shape.host_block_width);
  stored.host_rows = DivRoundUp(size.height, shape.host_block_height) * shape.scale_y;
  // A scaled texture has `scale_area` times the guest's bytes, so offsets and strides grow by that
  // factor. The guest pitch is in blocks for tiled data and in bytes for linear data.
  stored.constants = TextureLoadConstants{
      .is_tiled = static_cast<uint32_t>(key.tiled),
      .is_3d = shape.is_3d,
      .endianness = key.endianness,
      .resolution_scale_x = shape.scale_x,
      .resolution_scale_y = shape.scale_y,
      .guest_offset = stored.is_mip ? shape.guest_layout.mip_offsets[slot] * scale_area : 0,
      .guest_pitch = guest.row_pitch_bytes / (key.tiled ? shape.format.bytes_per_block() : 1),
      .guest_slice_pitch_rows = guest.slice_pitch_rows,
      .width_blocks = width_blocks,
      .height_blocks = DivRoundUp(size.height, shape.format.block_height) * shape.scale_y,
      .depth = size.depth,
      .host_offset = static_cast<uint32_t>(size_),
      .host_pitch = stored.host_row_length * shape.host_block_bytes,
      .height_texels = size.height};
  // Calculated in 64 bits because the product may not fit in 32. The layers of a level follow one
  // another at this distance.
  const uint64_t layer_size = uint64_t{stored.constants.host_pitch} * stored.host_rows * size.depth;
  stored.guest_layer_stride = guest.layer_stride_bytes * scale_area;
  stored.host_layer_stride = static_cast<uint32_t>(layer_size);
  size_ += layer_size * layer_count_;
}

void TextureLoadLayout::AddCopy(const Shape& shape, uint32_t level, const StoredLevel& stored) {
  const TextureKey& key = shape.key;
  VkDeviceSize offset = stored.constants.host_offset;
  if (level >= shape.guest_layout.packed_level) {
    uint32_t x, y, z;
    texture_util::GetPackedMipOffset(key.width(), key.height(), shape.depth, key.format, level, x,
                                     y, z);
    // The place in the tail comes in guest blocks and is turned into scaled host blocks. An x of 4
    // in a format with blocks 4 texels wide, unscaled, is 4 host blocks if they are kept and 16 if
    // they are decompressed.
    x *= shape.scale_x * (shape.format.block_width / shape.host_block_width);
    y *= shape.scale_y * (shape.format.block_height / shape.host_block_height);
    const VkDeviceSize row = (shape.is_3d ? z : 0) * stored.host_rows + y;
    offset += (row * stored.host_row_length + x) * shape.host_block_bytes;
  }
  // A scaled image's mip can be a texel larger than the guest's mip times the scale.
  const auto extent = [level](uint32_t size, uint32_t scale, uint32_t block_size) {
    // For 5 texels at a scale of 3, level 1 of the image has 7 texels but the buffer holds 2 * 3 =
    // 6, so 6 are copied. In the other direction, block padding must not pass the image's edge: a
    // mip of 5 texels stored as 8 copies 5.
    return std::min(MipSize(size * scale, level),
                    AlignUp(MipSize(size, level), block_size) * scale);
  };
  // Vulkan takes the buffer's row length and image height in texels, hence the multiplication by
  // the block size. They match the padded layout, so one region covers all the layers or slices.
  copies_[copy_count_++] = {
      .bufferOffset = offset,
      .bufferRowLength = stored.host_row_length * shape.host_block_width,
      .bufferImageHeight = stored.host_rows * shape.host_block_height,
      .imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, layer_count_},
      .imageExtent = {extent(key.width(), shape.scale_x, shape.host_block_width),
                      extent(key.height(), shape.scale_y, shape.host_block_height),
                      MipSize(shape.depth, level)}};
}

}  // namespace qor::graphics

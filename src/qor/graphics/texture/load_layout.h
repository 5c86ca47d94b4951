// Where a texture load puts each level in the scratch buffer, and how the image gets it from there.
#pragma once

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <span>

#include "qor/graphics/texture/load_shaders.h"
#include "qor/graphics/texture/texture_key.h"

namespace qor::graphics {

struct TextureLoadRequest {
  const TextureKey& key;
  const texture_util::GuestTextureLayout& guest_layout;
  LoadShaderIndex load_shader = LoadShaderIndex::kNone;
  // The host keeps the guest's blocks.
  bool block_compressed = false;
  bool load_base = false;
  bool load_mips = false;
  // 1 unless the texture is a scaled resolve.
  uint32_t scale_x = 1;
  uint32_t scale_y = 1;
};

class TextureLoadLayout {
 public:
  // A level as the guest stores it: one of the image's, or the packed tail with all the small ones.
  struct StoredLevel {
    // It is read from the mip address rather than the base address.
    bool is_mip = false;
    // For the first layer.
    TextureLoadConstants constants;
    uint32_t guest_layer_stride = 0;
    uint32_t host_layer_stride = 0;
    // In host blocks.
    uint32_t host_row_length = 0;
    uint32_t host_rows = 0;
  };

  explicit TextureLoadLayout(const TextureLoadRequest& request);

  // Offsets and strides mean nothing when this does not fit in 32 bits.
  uint64_t size() const { return size_; }
  uint32_t layer_count() const { return layer_count_; }
  std::span<const StoredLevel> stored_levels() const { return {stored_.data(), stored_count_}; }
  // One for each of the image's levels that is loaded.
  std::span<const VkBufferImageCopy> copies() const { return {copies_.data(), copy_count_}; }

 private:
  struct Shape;

  void AddStoredLevel(const Shape& shape, uint32_t level);
  void AddCopy(const Shape& shape, uint32_t level, const StoredLevel& stored);

  uint64_t size_ = 0;
  uint32_t layer_count_ = 1;
  std::array<StoredLevel, xenos::kTextureMaxMips> stored_;
  size_t stored_count_ = 0;
  std::array<VkBufferImageCopy, xenos::kTextureMaxMips> copies_;
  size_t copy_count_ = 0;
};

}  // namespace qor::graphics

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "qor/graphics/guest/texture_util.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

// Everything that makes two fetch constants need different host textures.
struct TextureKey {
  // A page of 0 means that the texture has no such part.
  uint64_t base_page : 17 = 0;
  xenos::DataDimension dimension : 2 = {};
  uint64_t width_minus_1 : 13 = 0;
  uint64_t height_minus_1 : 13 = 0;
  uint64_t tiled : 1 = 0;
  uint64_t packed_mips : 1 = 0;
  uint64_t mip_page : 17 = 0;

  uint32_t depth_or_array_size_minus_1 : 10 = 0;
  uint32_t pitch : 9 = 0;  // In units of 32 texels.
  uint32_t mip_max_level : 4 = 0;
  // Never one of the "AS_16_16_16_16" formats, which store the bits of their plain counterparts.
  xenos::TextureFormat format : 6 = {};
  xenos::Endian endianness : 2 = {};
  // The signed twin of a texture whose host format cannot be viewed both ways.
  uint32_t signed_separate : 1 = 0;

  // The data lies in the scaled resolve buffer, at the draw resolution scale.
  uint32_t scaled_resolve : 1 = 0;
  uint32_t is_valid : 1 = 0;
  uint32_t unused0 : 30 = 0;

  uint32_t base_address() const { return base_page << xenos::kTexturePageSizeLog2; }
  uint32_t mip_address() const { return mip_page << xenos::kTexturePageSizeLog2; }
  uint32_t width() const { return width_minus_1 + 1; }
  uint32_t height() const { return height_minus_1 + 1; }
  uint32_t depth_or_array_size() const { return depth_or_array_size_minus_1 + 1; }

  texture_util::GuestTextureLayout GetGuestLayout() const {
    return texture_util::GetGuestTextureLayout(dimension, pitch, width(), height(),
                                               depth_or_array_size(), tiled, format, packed_mips,
                                               base_page != 0, mip_max_level);
  }

  bool operator==(const TextureKey& other) const { return ToWords(*this) == ToWords(other); }

  struct Hasher {
    size_t operator()(const TextureKey& key) const noexcept {
      const auto [first, second] = std::bit_cast<std::array<uint64_t, 2>>(key);
      return first ^ (second * 0x9E3779B97F4A7C15);
    }
  };
};
static_assert(sizeof(TextureKey) == 16);

}  // namespace qor::graphics

// Guest textures of every format and shape, and the CPU's reading of their bytes.
#pragma once

#include <vulkan/vulkan_core.h>

#include <array>
#include <functional>
#include <vector>

#include "qor/graphics/texture/texture_key.h"
#include "tests/support/gpu_core/guest_gpu.h"

namespace test::guest_textures {

namespace xenos = qor::graphics::xenos;
using qor::graphics::TextureKey;
using xenos::DataDimension;
using xenos::TextureFormat;
using Fetch = xenos::yu_gpu_texture_fetch_t;
using Texel = std::array<float, 4>;
using Block = unsigned __int128;

// Where the textures lie.
constexpr uint32_t kBase = 0x100000;
constexpr uint32_t kMips = 0x200000;
constexpr uint32_t kRegionSize = 0x100000;

// The texel at (x, y) of a block. Components that a format lacks repeat its last one.
using Decoder = std::function<Texel(Block block, uint32_t x, uint32_t y, bool is_signed)>;

struct FormatCase {
  TextureFormat format;
  Decoder decode;
  bool has_signed = false;
};

// All but those that hosts keep in blocks.
extern const std::vector<FormatCase> kFormats;
const FormatCase& CaseOf(TextureFormat format);

struct Shape {
  DataDimension dimension = DataDimension::k2DOrStacked;
  VkExtent3D size{38, 21, 1};
  bool tiled = true;
  bool packed_mips = true;
  xenos::Endian endian = {};
};

// With every mip level, and point sampling.
Fetch MakeFetch(TextureFormat format, const Shape& shape, bool is_signed = false);
TextureKey KeyOf(const Fetch& fetch);

Block LoadBlock(const GuestGpu& guest, uint32_t address, uint32_t bytes, xenos::Endian endian);
// `z` is a slice or a layer.
Texel ExpectedTexel(const GuestGpu& guest, const Fetch& fetch, const Decoder& decode,
                    uint32_t level, uint32_t x, uint32_t y, uint32_t z);

// Within a step of 8 bits, which covers decoders that truncate and the half-float fallbacks.
bool IsNear(const Texel& a, const Texel& b, float tolerance = 1.01f / 255);

}  // namespace test::guest_textures

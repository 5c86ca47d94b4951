// Textures of random guest bytes, read back through their views and compared with the CPU's reading
// of the same bytes.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/format_info.h"
#include "tests/support/log_capture.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

using enum xenos::TextureFormat;
using testing::Each;
using xenos::DataDimension;
using xenos::FetchOpDimension;
using xenos::TextureFormat;
using Fetch = test::TextureRig::Fetch;
using Texel = test::TextureRig::Texel;
using Block = unsigned __int128;

constexpr uint32_t kBase = 0x100000;
constexpr uint32_t kMips = 0x200000;
constexpr uint32_t kRegionSize = 0x100000;

uint32_t Field(Block block, uint32_t first, uint32_t width) {
  return Bits(static_cast<uint32_t>(block >> first), 0, width);
}

// The texel at (x, y) of a block. Components that a format lacks repeat its last one.
using Decoder = std::function<Texel(Block block, uint32_t x, uint32_t y, bool is_signed)>;

Decoder Fields(std::vector<uint32_t> widths, bool is_float = false) {
  return [=](Block block, uint32_t, uint32_t, bool is_signed) {
    Texel texel;
    uint32_t first = 0;
    for (size_t i = 0; i < widths.size(); first += widths[i++]) {
      const uint32_t width = widths[i], bits = Field(block, first, width);
      float value = bits / (std::exp2(width) - 1.0f);
      if (is_signed) value = std::max(SignExtend(bits, width) / (std::exp2(width - 1) - 1), -1.0);
      if (is_float && width == 32) value = std::bit_cast<float>(bits);
      if (is_float && width == 16) value = std::bit_cast<_Float16>(static_cast<uint16_t>(bits));
      std::fill(texel.begin() + i, texel.end(), value);
    }
    return texel;
  };
}

Texel Grey(float value) { return {value, value, value, value}; }

// Both texels of a block share their chroma.
Decoder LumaChroma(uint32_t red_byte, uint32_t first_luma_byte, uint32_t blue_byte) {
  return [=](Block block, uint32_t x, uint32_t, bool) {
    const auto byte = [&](uint32_t index) { return Field(block, 8 * index, 8) / 255.0f; };
    return Texel{byte(red_byte), byte(first_luma_byte + 2 * x), byte(blue_byte), byte(blue_byte)};
  };
}

Texel DecodeCtx1(Block block, uint32_t x, uint32_t y, bool) {
  const float share =
      std::array{0.0f, 1.0f, 1 / 3.0f, 2 / 3.0f}[Field(block, 32 + 8 * y + 2 * x, 2)];
  const auto blend = [&](uint32_t first) -> float {
    return std::lerp(Field(block, first, 8), Field(block, first + 16, 8), share) / 255;
  };
  return {blend(8), blend(0), blend(0), blend(0)};
}

Texel DecodeOneBitComponents(Block block, uint32_t x, uint32_t y, bool) {
  const auto bit = [&](uint32_t index) -> float { return Field(block, 16 * y + 4 * x + index, 1); };
  return {bit(3), bit(2), bit(1), bit(0)};
}

struct FormatCase {
  TextureFormat format;
  Decoder decode;
  bool has_signed = false;
};

const FormatCase kFormats[] = {
    {k_8, Fields({8}), true},
    {k_8_A, Fields({8}), true},
    {k_1_5_5_5, Fields({5, 5, 5, 1})},
    {k_5_6_5, Fields({5, 6, 5})},
    {k_6_5_5, Fields({5, 5, 6})},
    {k_8_8_8_8, Fields({8, 8, 8, 8}), true},
    {k_2_10_10_10, Fields({10, 10, 10, 2})},
    {k_8_8, Fields({8, 8}), true},
    {k_Cr_Y1_Cb_Y0_REP, LumaChroma(3, 0, 1)},
    {k_Y1_Cr_Y0_Cb_REP, LumaChroma(2, 1, 0)},
    {k_4_4_4_4, Fields({4, 4, 4, 4})},
    {k_10_11_11, Fields({11, 11, 10}), true},
    {k_11_11_10_AS_16_16_16_16, Fields({10, 11, 11}), true},
    {k_24_8, [](Block b, auto...) { return Grey(Field(b, 8, 24) / 16777215.0f); }, true},
    {k_24_8_FLOAT, [](Block b, auto...) { return Grey(xenos::Float20e4To32(Field(b, 8, 24))); }},
    {k_16, Fields({16}), true},
    {k_16_16, Fields({16, 16}), true},
    {k_16_16_16_16, Fields({16, 16, 16, 16}), true},
    {k_16_EXPAND, Fields({16}, true)},
    {k_16_16_EXPAND, Fields({16, 16}, true)},
    {k_16_16_16_16_EXPAND, Fields({16, 16, 16, 16}, true)},
    {k_16_FLOAT, Fields({16}, true), true},
    {k_16_16_FLOAT, Fields({16, 16}, true)},
    {k_16_16_16_16_FLOAT, Fields({16, 16, 16, 16}, true)},
    {k_32_FLOAT, Fields({32}, true)},
    {k_32_32_FLOAT, Fields({32, 32}, true)},
    {k_32_32_32_32_FLOAT, Fields({32, 32, 32, 32}, true)},
    {k_DXT3A, [](Block b, uint32_t x, uint32_t y,
                 bool) { return Grey(Field(b, 16 * y + 4 * x, 4) / 15.0f); }},
    {k_CTX1, DecodeCtx1},
    {k_DXT3A_AS_1_1_1_1, DecodeOneBitComponents},
};

const FormatCase& CaseOf(TextureFormat format) {
  return *std::ranges::find(kFormats, format, &FormatCase::format);
}

struct Shape {
  DataDimension dimension = DataDimension::k2DOrStacked;
  VkExtent3D size{38, 21, 1};
  bool tiled = true;
  bool packed_mips = true;
  xenos::Endian endian = {};
};

Fetch MakeFetch(TextureFormat format, const Shape& shape, bool is_signed = false) {
  const auto [width, height, depth] = shape.size;
  const auto sign = is_signed ? xenos::TextureSign::kSigned : xenos::TextureSign::kUnsigned;
  return Fetch{.type = xenos::FetchConstantType::kTexture,
               .sign_x = sign,
               .sign_y = sign,
               .sign_z = sign,
               .sign_w = sign,
               .pitch = DivRoundUp(width, 32),
               .tiled = shape.tiled,
               .format = format,
               .endianness = shape.endian,
               .stacked = shape.dimension == DataDimension::k2DOrStacked && depth > 1,
               .base_address = kBase >> 12,
               .size = shape.dimension == DataDimension::k3D
                           ? ToWord(xenos::TextureSize3D{width - 1, height - 1, depth - 1})
                           : ToWord(xenos::TextureSize2D{width - 1, height - 1, depth - 1}),
               .swizzle = xenos::kTextureSwizzleXYZW,
               .mip_max_level = 15,
               .dimension = shape.dimension,
               .packed_mips = shape.packed_mips,
               .mip_address = kMips >> 12};
}

TextureKey KeyOf(const Fetch& fetch) {
  TextureKey key;
  TextureCache::BindingInfoFromFetchConstant(fetch, key, nullptr);
  return key;
}

// `z` is a slice or a layer.
uint32_t GetBlockAddress(const TextureKey& key, const texture_util::GuestTextureLayout& layout,
                         uint32_t level, uint32_t x, uint32_t y, uint32_t z) {
  const bool is_3d = key.dimension == DataDimension::k3D;
  const uint32_t slot = std::min(level, layout.packed_level);
  const auto& stored = level == 0 ? layout.base : layout.mips[slot];
  uint32_t address = level == 0 ? kBase : kMips + layout.mip_offsets[slot];
  if (!is_3d) address += std::exchange(z, 0) * stored.layer_stride_bytes;
  if (level >= layout.packed_level) {
    uint32_t left, top, front;
    texture_util::GetPackedMipOffset(key.width(), key.height(),
                                     is_3d ? key.depth_or_array_size() : 1, key.format, level, left,
                                     top, front);
    x += left;
    y += top;
    if (is_3d) z += front;
  }
  const uint32_t bytes = FormatInfo::Get(key.format)->bytes_per_block();
  if (!key.tiled)
    return address + (z * stored.slice_pitch_rows + y) * stored.row_pitch_bytes + x * bytes;
  const uint32_t pitch = stored.row_pitch_bytes / bytes, bytes_log2 = std::countr_zero(bytes);
  return address + (is_3d ? texture_util::GetTiledOffset3D(x, y, z, pitch, stored.slice_pitch_rows,
                                                           bytes_log2)
                          : texture_util::GetTiledOffset2D(x, y, pitch, bytes_log2));
}

// Within a step of 8 bits, which covers decoders that truncate and the half-float fallbacks.
bool IsNear(const Texel& a, const Texel& b, float tolerance = 1.01f / 255) {
  return std::ranges::equal(a, b, [&](float x, float y) {
    return x == y || std::abs(x - y) <= tolerance || (std::isnan(x) && std::isnan(y));
  });
}

PFN_vkGetPhysicalDeviceFormatProperties real_get_format_properties;
std::set<VkFormat> hidden_formats;

void GetFormatPropertiesUnlessHidden(VkPhysicalDevice device, VkFormat format,
                                     VkFormatProperties* properties) {
  real_get_format_properties(device, format, properties);
  if (hidden_formats.contains(format)) *properties = {};
}

class VulkanTextures : public testing::Test {
 protected:
  void Start(VkExtent2D scale = {1, 1}) {
    rig_.emplace(gpu_.device(), scale);
    Randomize();
  }

  void Randomize() {
    std::generate_n(rig_->guest.Guest<uint32_t>(kBase), 2 * kRegionSize / 4, std::ref(random_));
  }

  void HideFormats(std::set<VkFormat> formats) {
    hidden_formats = std::move(formats);
    auto& functions =
        const_cast<ui::vulkan::InstanceFunctions&>(gpu_.device().instance().functions());
    real_get_format_properties = std::exchange(functions.vkGetPhysicalDeviceFormatProperties,
                                               GetFormatPropertiesUnlessHidden);
  }

  Block LoadBlock(uint32_t address, uint32_t bytes, xenos::Endian endian) const {
    std::array<uint32_t, 4> words{};
    std::memcpy(words.data(), rig_->guest.Guest(address), bytes);
    if (bytes >= 4 || (bytes == 2 && endian == xenos::Endian::kSwapBytesIn16)) {
      for (uint32_t& word : words) word = xenos::GpuSwap(word, endian);
    }
    return std::bit_cast<Block>(words);
  }

  // Compares a level of the bound texture.
  void ExpectLevel(const Fetch& fetch, const Decoder& decode, FetchOpDimension dimension,
                   VkExtent3D size, uint32_t level) {
    const TextureKey key = KeyOf(fetch);
    const auto layout = key.GetGuestLayout();
    const FormatInfo& info = *FormatInfo::Get(key.format);
    const bool is_signed = fetch.sign_x == xenos::TextureSign::kSigned;
    const std::vector<Texel> texels = rig_->Read(dimension, is_signed, size, level);
    for (uint32_t i = 0; i < texels.size(); ++i) {
      const uint32_t x = i % size.width, y = i / size.width % size.height,
                     z = i / size.width / size.height;
      const uint32_t address =
          GetBlockAddress(key, layout, level, x / info.block_width, y / info.block_height, z);
      const Texel expected = decode(LoadBlock(address, info.bytes_per_block(), key.endianness),
                                    x % info.block_width, y % info.block_height, is_signed);
      ASSERT_TRUE(IsNear(texels[i], expected))
          << info.name << (is_signed ? " signed" : "") << " level " << level << " at " << x << ","
          << y << "," << z << ": " << testing::PrintToString(texels[i]) << " instead of "
          << testing::PrintToString(expected);
    }
  }

  void ExpectTexture(const FormatCase& format, const Shape& shape, bool is_signed = false) {
    const Fetch fetch = MakeFetch(format.format, shape, is_signed);
    rig_->Bind(fetch);
    const bool is_3d = shape.dimension == DataDimension::k3D;
    for (uint32_t level = 0; level <= KeyOf(fetch).mip_max_level; ++level) {
      const auto mip = [level](uint32_t size) { return std::max(size >> level, 1u); };
      ExpectLevel(fetch, format.decode, static_cast<FetchOpDimension>(shape.dimension),
                  {mip(shape.size.width), mip(shape.size.height),
                   is_3d ? mip(shape.size.depth) : shape.size.depth},
                  level);
    }
  }

  void ExpectEveryFormat() {
    uint32_t count = 0;
    for (const FormatCase& format : kFormats) {
      const Shape shape{.tiled = count % 3 != 0, .endian = xenos::Endian{count % 4}};
      ++count;
      ExpectTexture(format, shape);
      if (format.has_signed) ExpectTexture(format, shape, /*is_signed=*/true);
    }
  }

  void ExpectScaledResolve(VkExtent2D scale, TextureFormat format);

  test::LogCapture log_;
  test::VulkanTestDevice gpu_;
  std::optional<test::TextureRig> rig_;
  std::mt19937 random_{1};
};

TEST_F(VulkanTextures, EveryFormatLoadsWithItsMips) {
  Start();
  ExpectEveryFormat();
}

TEST_F(VulkanTextures, FallbackFormatsGiveTheSameTexels) {
  // One of the two wide formats is enough to send both signs through two passes.
  HideFormats({VK_FORMAT_R16_SNORM, VK_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16B16A16_SNORM});
  Start();
  ExpectEveryFormat();
  EXPECT_EQ(log_.Count("Using two-pass float fallback for format k_10_11_11 ("), 2);
  EXPECT_TRUE(
      log_.Has("Format k_16 (signed) is supported via a fallback format (using the Vulkan "
               "format 76 instead of the preferred 71)"));
}

TEST_F(VulkanTextures, EveryShapeLoads) {
  const Shape shapes[] = {
      {.dimension = DataDimension::k1D, .size = {70, 1, 1}, .tiled = false, .packed_mips = false},
      {.size = {9, 14, 1}},
      {.size = {33, 70, 3}},
      {.size = {40, 24, 2}, .tiled = false},
      {.size = {37, 19, 1}, .packed_mips = false},
      {.dimension = DataDimension::kCube, .size = {32, 32, 6}},
      {.dimension = DataDimension::k3D, .size = {34, 20, 6}},
      {.dimension = DataDimension::k3D, .size = {12, 9, 5}, .tiled = false},
  };
  Start();
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(&shape - shapes);
    for (const TextureFormat format : {k_8, k_16_16_16_16, k_CTX1})
      ExpectTexture(CaseOf(format), shape);
  }
}

// A size that is not whole blocks is decoded by a load shader; any other, by the driver.
TEST_F(VulkanTextures, DecodedBlocksAgreeWithTheDrivers) {
  Start();
  for (const TextureFormat format : {k_DXT1, k_DXT2_3, k_DXT4_5, k_DXN, k_DXT5A}) {
    for (const uint32_t level : {0, 2, 4}) {
      const auto read = [&](uint32_t size) {
        rig_->Bind(MakeFetch(format, {.size = {size, size, 1}}));
        return rig_->Read(FetchOpDimension::k2D, false, {62u >> level, 62u >> level, 1}, level);
      };
      const std::vector<Texel> native = read(64);
      EXPECT_GT(std::set(native.begin(), native.end()).size(), 1u);
      EXPECT_TRUE(std::ranges::equal(native, read(62),
                                     [](auto& a, auto& b) { return IsNear(a, b, 3.0f / 255); }))
          << FormatInfo::Get(format)->name << " level " << level;
    }
  }
}

TEST_F(VulkanTextures, TheFirstSliceOfA3DTextureFollowsWritesAndSwizzles) {
  Start();
  const Decoder& decode = CaseOf(k_8_8_8_8).decode;
  Fetch fetch = MakeFetch(k_8_8_8_8, {.dimension = DataDimension::k3D, .size = {20, 20, 4}});
  rig_->Bind(fetch);
  ExpectLevel(fetch, decode, FetchOpDimension::k2D, {20, 20, 1}, 0);

  Randomize();
  using enum xenos::TextureSwizzle;
  fetch.swizzle = xenos::MakeTextureSwizzle(kW, k1, kY, kX);
  rig_->Bind(fetch);
  const auto swizzled = [&](auto... arguments) {
    const Texel texel = decode(arguments...);
    return Texel{texel[3], 1.0f, texel[1], texel[0]};
  };
  ExpectLevel(fetch, swizzled, FetchOpDimension::k2D, {20, 20, 1}, 0);
}

TEST_F(VulkanTextures, AnUnchangedTextureRecordsNothing) {
  Start();
  const Fetch fetch = MakeFetch(k_8_8_8_8, {});
  rig_->Bind(fetch);
  rig_->FinishFrame();
  auto& vk = gpu_.device().functions();
  vk.vkCmdCopyBuffer = [](auto...) { ADD_FAILURE() << "upload"; };
  vk.vkCmdDispatch = [](auto...) { ADD_FAILURE() << "load"; };
  vk.vkCmdPipelineBarrier = [](auto...) { ADD_FAILURE() << "barrier"; };
  rig_->Bind(fetch);
  rig_->FinishFrame();
}

TEST_F(VulkanTextures, WhatCannotBeBoundReadsAsZerosAndIsListedOnceAFrame) {
  gpu_.device().properties().nullDescriptor = false;
  Start();
  Fetch past_the_end = MakeFetch(k_8_8_8_8, {.size = {64, 64, 1}});
  past_the_end.base_address = (xenos::kPhysicalMemorySize >> 12) - 1;
  const std::pair<Fetch, FetchOpDimension> cases[] = {
      {MakeFetch(k_32_32, {}), FetchOpDimension::k2D},
      {MakeFetch(k_32_32, {.tiled = false}), FetchOpDimension::k2D},
      {past_the_end, FetchOpDimension::k2D},
      {MakeFetch(k_8, {}), FetchOpDimension::k3DOrStacked},
      {MakeFetch(k_8, {.dimension = DataDimension::kCube, .size = {8, 4, 6}}),
       FetchOpDimension::kCube},
  };
  for (const auto& [fetch, dimension] : cases) {
    rig_->Bind(fetch);
    EXPECT_THAT(rig_->Read(dimension, false, {1, 1, 1}), Each(Texel{}));
  }
  rig_->FinishFrame();
  rig_->FinishFrame();
  EXPECT_EQ(log_.Count("Unsupported texture formats used in the frame:"), 1);
  EXPECT_EQ(log_.Count("* k_32_32 resource unsigned"), 1);
}

// Fills the scaled buffer with a hash of each word's place, as a resolve would fill it with texels.
void VulkanTextures::ExpectScaledResolve(VkExtent2D scale, TextureFormat format) {
  constexpr uint32_t kSide = 32, kBytes = kSide * kSide * 4, kHash = 2654435761u;
  Start(scale);
  Services& services = rig_->services;
  VulkanTextureCache& textures = *rig_->textures;
  ASSERT_TRUE(textures.EnsureScaledResolveMemoryCommitted(kBase, kBytes));
  const auto range = textures.GetScaledResolveRange(kBase, kBytes);
  const auto layout = CreatePipelineLayout(
      gpu_.device(), {&services.descriptors.GetSingleTransientDescriptorLayout(
                          SingleTransientDescriptorLayout::kStorageBufferCompute),
                      1});
  const auto fill = test::CompileComputePipeline(gpu_.device(), layout.get(), R"(
      layout(binding = 0) buffer Words { uint words[]; };
      void main() { words[gl_WorkGroupID.x] = gl_WorkGroupID.x * 2654435761u; })");
  const VkDescriptorBufferInfo buffer{textures.scaled_resolve_buffer(), range->offset,
                                      range->length};
  const VkDescriptorSet set = services.descriptors.WriteTransientStorageBuffers({&buffer, 1});
  textures.UseScaledResolveBufferForWrite(range->offset, range->length);
  services.barriers.SubmitBarriers(true);
  services.bound.BindExternalComputePipeline(fill.get());
  services.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, layout.get(), 0, 1,
                                            &set);
  services.commands.CmdVkDispatch(range->length / 4, 1, 1);
  textures.MarkRangeAsResolved(kBase, kBytes);

  Fetch fetch = MakeFetch(format, {.size = {kSide, kSide, 1}});
  fetch.mip_address = 0;
  rig_->Bind(fetch);
  const uint32_t width = kSide * scale.width;
  const auto texels = rig_->Read(FetchOpDimension::k2D, false, {width, kSide * scale.height, 1});
  for (uint32_t i = 0; i < texels.size(); ++i) {
    const uint32_t x = i % width, y = i / width, unit = x / 4;
    const uint32_t guest_word =
        texture_util::GetTiledOffset2D(unit / scale.width * 4, y / scale.height, kSide, 2) / 4;
    const uint32_t word = guest_word * scale.width * scale.height +
                          (unit % scale.width * scale.height + y % scale.height) * 4 + x % 4;
    ASSERT_TRUE(IsNear(texels[i], CaseOf(format).decode(word * kHash, 0, 0, false)))
        << x << "," << y;
  }
  EXPECT_FALSE(textures.GetScaledResolveRange(xenos::kPhysicalMemorySize - 4, 8));
}

TEST_F(VulkanTextures, AScaledResolveLoadsAtItsScaleInTwoPassesToo) {
  HideFormats({VK_FORMAT_R16G16B16A16_UNORM});
  ExpectScaledResolve({2, 1}, k_10_11_11);
}

using VulkanTexturesOnNewerDriver = VulkanTextures;

TEST_F(VulkanTexturesOnNewerDriver, AScaledResolveLoadsFromSparseMemory) {
  ASSERT_TRUE(gpu_.device().properties().sparseResidencyBuffer);
  ExpectScaledResolve({1, 2}, k_8_8_8_8);
}

}  // namespace
}  // namespace qor::graphics::vulkan

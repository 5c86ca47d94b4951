// Textures of random guest bytes, read back through their views and compared with the CPU's reading
// of the same bytes.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/format_info.h"
#include "tests/support/guest_textures/guest_textures.h"
#include "tests/support/log_capture.h"
#include "tests/support/newer_driver.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

using enum xenos::TextureFormat;
using testing::Each;
using xenos::DataDimension;
using xenos::FetchOpDimension;
using xenos::TextureFormat;
using namespace test::guest_textures;

// These are globals because a plain function pointer in the instance's table cannot carry state of
// its own.
PFN_vkGetPhysicalDeviceFormatProperties real_get_format_properties;
std::set<VkFormat> hidden_formats;

// Asks the driver first and then clears the answer for a hidden format, which then looks like one
// without any features.
void GetFormatPropertiesUnlessHidden(VkPhysicalDevice device, VkFormat format,
                                     VkFormatProperties* properties) {
  real_get_format_properties(device, format, properties);
  if (hidden_formats.contains(format)) *properties = {};
}

// Holds a device and, once Start has run, a rig with guest memory and a texture cache. Device
// properties and hidden formats have to be set before Start, since the rig is built from the
// device there.
class VulkanTextures : public testing::Test {
 protected:
  void Start(VkExtent2D scale = {1, 1}) {
    rig_.emplace(gpu_.device(), scale);
    Randomize();
  }

  void Randomize() {
    // The engine goes in by reference so that its state advances. A copy would write the same
    // bytes on a second call, and a test that expects a reload could not notice a stale texture.
    std::generate_n(rig_->guest.Guest<uint32_t>(kBase), 2 * kRegionSize / 4, std::ref(random_));
  }

  void HideFormats(std::set<VkFormat> formats) {
    hidden_formats = std::move(formats);
    auto& functions =
        const_cast<ui::vulkan::InstanceFunctions&>(gpu_.device().instance().functions());
    // The exchange keeps the driver's function for the replacement to call. Doing this twice on
    // one instance would save the replacement itself, which would then call itself without end.
    real_get_format_properties = std::exchange(functions.vkGetPhysicalDeviceFormatProperties,
                                               GetFormatPropertiesUnlessHidden);
  }

  // Compares a level of the bound texture.
  void ExpectLevel(const Fetch& fetch, const Decoder& decode, FetchOpDimension dimension,
                   VkExtent3D size, uint32_t level) {
    const FormatInfo& info = *FormatInfo::Get(fetch.format);
    const bool is_signed = fetch.sign_x == xenos::TextureSign::kSigned;
    const std::vector<Texel> texels = rig_->Read(dimension, is_signed, size, level);
    for (uint32_t i = 0; i < texels.size(); ++i) {
      // Texels come with x running fastest, then y, then the slice. In a level of 20 x 20 x 4,
      // index 425 is x = 5, y = 21 % 20 = 1, z = 1.
      const uint32_t x = i % size.width, y = i / size.width % size.height,
                     z = i / size.width / size.height;
      const Texel expected = ExpectedTexel(rig_->guest, fetch, decode, level, x, y, z);
      // A fatal assertion leaves this function at the first wrong texel, so a broken level gives
      // one message and not one for each texel.
      ASSERT_TRUE(IsNear(texels[i], expected))
          << info.name << (is_signed ? " signed" : "") << " level " << level << " at " << x << ","
          << y << "," << z << ": " << testing::PrintToString(texels[i]) << " instead of "
          << testing::PrintToString(expected);
    }
  }

  // Binds the texture once and reads each level up to the last one its cache key names.
  void ExpectTexture(const FormatCase& format, const Shape& shape, bool is_signed = false) {
    const Fetch fetch = MakeFetch(format.format, shape, is_signed);
    rig_->Bind(fetch);
    const bool is_3d = shape.dimension == DataDimension::k3D;
    for (uint32_t level = 0; level <= KeyOf(fetch).mip_max_level; ++level) {
      // A side never falls below one texel. Depth shrinks for 3D textures alone, while array
      // layers and cube faces keep their number: at level 1, 34 x 20 x 6 in 3D is 17 x 10 x 3, but
      // an array of 33 x 70 x 3 is 16 x 35 x 3.
      const auto mip = [level](uint32_t size) { return std::max(size >> level, 1u); };
      // The cast relies on both enumerations giving the same value to the same kind of texture.
      ExpectLevel(fetch, format.decode, static_cast<FetchOpDimension>(shape.dimension),
                  {mip(shape.size.width), mip(shape.size.height),
                   is_3d ? mip(shape.size.depth) : shape.size.depth},
                  level);
    }
  }

  void ExpectEveryFormat() {
    uint32_t count = 0;
    for (const FormatCase& format : kFormats) {
      // Every third format is linear and the byte order changes with each one. As 3 and 4 have no
      // common factor, twelve formats in a row meet all pairs: the linear ones at 0, 3, 6 and 9
      // get the orders 0, 3, 2 and 1.
      const Shape shape{.tiled = count % 3 != 0, .endian = xenos::Endian{count % 4}};
      ++count;
      ExpectTexture(format, shape);
      if (format.has_signed) ExpectTexture(format, shape, /*is_signed=*/true);
    }
  }

  void ExpectScaledResolve(VkExtent2D scale, TextureFormat format);

  test::LogCapture log_;
  test::VulkanTestDevice gpu_;
  // Declared after the device, so that the rig is destroyed before it, and optional, so that a
  // test can alter the device first.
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
  // One message for the unsigned and one for the signed view.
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
    // Adds the index of the shape to a failure message, which otherwise names the format and texel
    // but not the shape.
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
        // Sides of 64 and 62 both take 16 blocks of 4 texels, so both textures decode the same
        // guest blocks. The texels compared are those the smaller one has: 62, 15 and 3 a side at
        // levels 0, 2 and 4.
        rig_->Bind(MakeFetch(format, {.size = {size, size, 1}}));
        return rig_->Read(FetchOpDimension::k2D, false, {62u >> level, 62u >> level, 1}, level);
      };
      const std::vector<Texel> native = read(64);
      // Two textures of a single colour would agree without proving anything.
      EXPECT_GT(std::set(native.begin(), native.end()).size(), 1u);
      // The tolerance leaves room for decoders that round interpolated colours differently.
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
  // A 2D instruction on a 3D texture sees slice 0, hence the depth of 1.
  ExpectLevel(fetch, decode, FetchOpDimension::k2D, {20, 20, 1}, 0);

  // The new bytes arrive after the first bind, so a copy of the slice left from then would fail
  // the comparison.
  Randomize();
  using enum xenos::TextureSwizzle;
  fetch.swizzle = xenos::MakeTextureSwizzle(kW, k1, kY, kX);
  rig_->Bind(fetch);
  // Applies the swizzle W, 1, Y, X to what the plain decoder returns, so the expected texels still
  // come from the guest bytes.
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
  // Finishing the frame here lets the first load go through the real functions before they are
  // replaced.
  rig_->FinishFrame();
  auto& vk = gpu_.device().functions();
  vk.vkCmdCopyBuffer = [](auto...) { ADD_FAILURE() << "upload"; };
  vk.vkCmdDispatch = [](auto...) { ADD_FAILURE() << "load"; };
  vk.vkCmdPipelineBarrier = [](auto...) { ADD_FAILURE() << "barrier"; };
  rig_->Bind(fetch);
  // Commands may be recorded first and replayed at submission, so the frame has to end for the
  // replacements to see them.
  rig_->FinishFrame();
}

TEST_F(VulkanTextures, WhatCannotBeBoundReadsAsZerosAndIsListedOnceAFrame) {
  // Without null descriptors, an unbindable texture needs some real image that reads as zeros.
  gpu_.device().properties().nullDescriptor = false;
  Start();
  Fetch past_the_end = MakeFetch(k_8_8_8_8, {.size = {64, 64, 1}});
  // The address counts pages of 4 KiB, and this is the last one. The texture needs 64 * 64 * 4
  // bytes, four pages, and so runs past the end of physical memory.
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
  // The second frame uses no textures, so it must not repeat the list. Both k_32_32 textures share
  // one entry in it.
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
  // The shader has one invocation per group, so the group's number is the index of the word it
  // writes. Its multiplier must equal kHash, from which the expected texels are computed.
  const auto fill = test::CompileComputePipeline(gpu_.device(), layout.get(), R"(
      layout(binding = 0) buffer Words { uint words[]; };
      void main() { words[gl_WorkGroupID.x] = gl_WorkGroupID.x * 2654435761u; })");
  const VkDescriptorBufferInfo buffer{textures.scaled_resolve_buffer(), range->offset,
                                      range->length};
  const VkDescriptorSet set = services.descriptors.WriteTransientStorageBuffers({&buffer, 1});
  // The use has to be declared and the barriers submitted before the dispatch is recorded, so that
  // the write is ordered after earlier uses of the buffer.
  textures.UseScaledResolveBufferForWrite(range->offset, range->length);
  services.barriers.SubmitBarriers(true);
  services.bound.BindExternalComputePipeline(fill.get());
  services.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, layout.get(), 0, 1,
                                            &set);
  services.commands.CmdVkDispatch(range->length / 4, 1, 1);
  // From here on the cache takes this range from the scaled buffer and not from guest memory, so
  // the mark has to precede the bind.
  textures.MarkRangeAsResolved(kBase, kBytes);

  Fetch fetch = MakeFetch(format, {.size = {kSide, kSide, 1}});
  // The resolve filled just the base level, so the texture must not ask for mips.
  fetch.mip_address = 0;
  rig_->Bind(fetch);
  const uint32_t width = kSide * scale.width;
  const auto texels = rig_->Read(FetchOpDimension::k2D, false, {width, kSide * scale.height, 1});
  for (uint32_t i = 0; i < texels.size(); ++i) {
    const uint32_t x = i % width, y = i / width, unit = x / 4;
    const uint32_t guest_word =
        texture_util::GetTiledOffset2D(unit / scale.width * 4, y / scale.height, kSide, 2) / 4;
    // Four guest words in a row become scale.width * scale.height groups of four, stored down each
    // column of groups first. At a scale of 2 x 1, x = 13 and y = 0 give unit 3, the second group
    // of its guest unit: with g as the guest word, the word is 2g + (1 * 1 + 0) * 4 + 1 = 2g + 5.
    const uint32_t word = guest_word * scale.width * scale.height +
                          (unit % scale.width * scale.height + y % scale.height) * 4 + x % 4;
    ASSERT_TRUE(IsNear(texels[i], CaseOf(format).decode(word * kHash, 0, 0, false)))
        << x << "," << y;
  }
  // Eight bytes from four before the end do not fit into physical memory, so there is no range for
  // them.
  EXPECT_FALSE(textures.GetScaledResolveRange(xenos::kPhysicalMemorySize - 4, 8));
}

TEST_F(VulkanTextures, AScaledResolveLoadsAtItsScaleInTwoPassesToo) {
  HideFormats({VK_FORMAT_R16G16B16A16_UNORM});
  ExpectScaledResolve({2, 1}, k_10_11_11);
}

using VulkanTexturesOnNewerDriver = VulkanTextures;

TEST_F(VulkanTexturesOnNewerDriver, AScaledResolveLoadsFromSparseMemory) {
  if (!test::RunHereOnTheNewerDriver()) return;
  // Makes sure that the test really covers sparse memory and does not pass on an ordinary buffer.
  ASSERT_TRUE(gpu_.device().properties().sparseResidencyBuffer);
  ExpectScaledResolve({1, 2}, k_8_8_8_8);
}

}  // namespace
}  // namespace qor::graphics::vulkan

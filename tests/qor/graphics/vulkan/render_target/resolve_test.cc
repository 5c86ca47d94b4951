// Resolves against a reader, a packer and a tiler on the CPU.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/graphics/vulkan/render_target/resolve_passes.h"
#include "tests/support/log_capture.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_targets/target_rig.h"

namespace qor::graphics::vulkan {
namespace {

using enum xenos::ColorRenderTargetFormat;
using enum xenos::DepthRenderTargetFormat;
using enum xenos::MsaaSamples;
using test::EdramView;
using test::TargetRig;
using Dest = xenos::TextureFormat;
using Select = xenos::CopySampleSelect;
using Channels = std::array<double, 4>;
using Widths = std::array<uint32_t, 4>;
using Texel = unsigned __int128;

// Eight tiles before the end of the 2048 in EDRAM, so the surfaces here wrap round to its start.
constexpr uint32_t kBase = 2040;
// In tiles of 80 samples: 400 columns, enough for the 368 that the area reaches when a pixel is
// two samples wide.
constexpr uint32_t kPitch = 5;
// Covers the largest case, 64-bit colour with four samples: 80 rows of samples are 5 rows of 10
// tiles. It is also a multiple of 6, which the clear test needs for its painted surface.
constexpr uint32_t kTiles = 60;
// Starts inside a tile, and beyond the first step by which the bases move.
constexpr TargetRig::Rectangle kArea{88, 24, 184, 40};
// Less aligned than a binding may be.
constexpr uint32_t kAddress = 0x200010;
constexpr uint32_t kDestPitch = 192;
constexpr uint32_t kDestHeight = 64;
// Room for texels of 16 bytes, twice over. For the 3D copy with 4-byte texels, that is eight
// slices, and it writes slice 5.
constexpr uint32_t kDestBytes = kDestPitch * kDestHeight * 16 * 2;
constexpr uint8_t kUntouched = 0xA5;

// Of the first word of the sample in that column and row of a surface at kBase.
size_t WordIndex(RenderTargetKey key, uint32_t column, uint32_t row, VkExtent2D scale = {1, 1}) {
  // A tile is 80 by 16 words, times the scale. With a pitch of 5 and 32-bit colour, column 88 of
  // row 24 is in tile 1 * 5 + 1 = 6, at word (6 * 16 + 8) * 80 + 8 = 8328. The result counts from
  // the surface's base and does not wrap, so it indexes a vector that begins there.
  const uint32_t width = 80 * scale.width;
  const uint32_t height = 16 * scale.height;
  // A 64-bit sample takes two neighbouring words, and this finds the first.
  column *= key.Is64bpp() ? 2 : 1;
  const uint32_t tile = row / height * key.GetPitchTiles() + column / width;
  // Depth has the two halves of each tile row exchanged: column 0 is at word 40, and column 40 at
  // word 0.
  return (tile * height + row % height) * width + (column + (key.is_depth ? width / 2 : 0)) % width;
}

// Two samples lie one above the other, so only four samples widen a pixel, while both counts
// double its rows.
uint32_t Columns(RenderTargetKey key) { return key.msaa_samples == k4X ? 2 : 1; }
uint32_t Rows(RenderTargetKey key) { return key.msaa_samples == k1X ? 1 : 2; }

// Decodes a 16-bit float in which the exponent 31 is an ordinary one, so 0x7C00 is 65536 and not
// infinity. An exponent of zero has no implied leading bit and scales like an exponent of one.
// 0x3C00 gives 1024 * 2^(15 - 25) = 1.
double Half(uint32_t bits) {
  const int exponent = (bits >> 10) & 31;
  const double value =
      std::ldexp((bits & 1023) + (exponent ? 1024 : 0), std::max(exponent, 1) - 25);
  return bits & 0x8000 ? -value : value;
}

// How the bits of a channel become a number. Fixed is a signed 16-bit value that spans -32 to 32,
// and 7e3 is a small float for the three colours beside a plain unorm alpha.
enum class Number { kUnorm, kFloat, kFixed, k7e3 };

struct Encoding {
  Number number;
  Widths widths;

  // Takes channels from the lowest bits upwards and stops at the first width of zero. Channels
  // that the format lacks stay 0.
  Channels Decode(Texel bits) const {
    Channels channels{};
    // The shift has to use the width of the channel just read, and only then move to the next one.
    for (uint32_t i = 0; i < 4 && widths[i]; bits >>= widths[i++]) {
      // Shifted in 64 bits, because a channel may be 32 bits wide and a 32-bit shift by that much
      // is undefined.
      const uint32_t largest = (uint64_t{1} << widths[i]) - 1;
      const uint32_t code = static_cast<uint32_t>(bits) & largest;
      if (number == Number::kFloat) {
        channels[i] = widths[i] == 16 ? Half(code) : std::bit_cast<float>(code);
      } else if (number == Number::kFixed) {
        // The code -32768 would come out slightly below -32, so it is raised to the same value as
        // -32767.
        channels[i] = std::max(static_cast<int16_t>(code) * 32.0 / 32767, -32.0);
      } else {
        channels[i] = number == Number::k7e3 && i < 3 ? xenos::Float7e3To32(code)
                                                      : static_cast<double>(code) / largest;
      }
    }
    return channels;
  }
  uint32_t size() const { return (widths[0] + widths[1] + widths[2] + widths[3]) / 8; }
};

Encoding Unorm(Widths widths) { return {Number::kUnorm, widths}; }
Encoding Float(Widths widths) { return {Number::kFloat, widths}; }

// How the source's bits in EDRAM read as numbers, with widths listed from the lowest bits. Depth
// keeps its stencil in the low 8 bits.
Encoding GetEncoding(RenderTargetKey key) {
  if (key.is_depth) return Unorm({8, 24});
  switch (key.GetColorFormat()) {
    case k_2_10_10_10:
      return Unorm({10, 10, 10, 2});
    case k_2_10_10_10_FLOAT:
      return {Number::k7e3, {10, 10, 10, 2}};
    case k_16_16:
      return {Number::kFixed, {16, 16}};
    case k_16_16_16_16:
      return {Number::kFixed, {16, 16, 16, 16}};
    case k_16_16_FLOAT:
      return Float({16, 16});
    case k_16_16_16_16_FLOAT:
      return Float({16, 16, 16, 16});
    case k_32_FLOAT:
      return Float({32});
    case k_32_32_FLOAT:
      return Float({32, 32});
    default:
      return Unorm({8, 8, 8, 8});
  }
}

// One resolve to try, along with what its result should look like in memory.
struct Copy {
  EdramView source;
  Select select;
  Dest format;
  // Of the destination, lowest bits first, which can be the reverse of the order in the format's
  // name: k_6_5_5 is {5, 5, 6}.
  Encoding encoding;
  // The byte order, as the mask that it applies to a byte's index.
  uint32_t byte_xor = 0;
  bool swap = false;
  // The power of two by which values are multiplied: 1 doubles them and -2 divides them by four.
  int32_t bias = 0;
  // Of a 3D destination.
  std::optional<uint32_t> slice;
};

template <typename Format>
EdramView At(Format format, xenos::MsaaSamples samples) {
  return {format, samples, kBase, kPitch};
}

// The values after the encoding are byte order, swap, bias and slice. An entry ending in 3, true,
// 1 reverses the bytes of each 32-bit word, exchanges red and blue, and doubles the values.
const Copy kCopies[] = {
    // Bit for bit.
    {At(k_8_8_8_8, k1X), Select::k0, Dest::k_8_8_8_8, Unorm({8, 8, 8, 8}), 3, true},
    {At(k_2_10_10_10, k2X), Select::k1, Dest::k_2_10_10_10, Unorm({10, 10, 10, 2}), 2, true, 0, 5},
    {At(kD24S8, k4X), Select::k3, Dest::k_24_8, Unorm({8, 24}), 3},
    {At(k_16_16_16_16_FLOAT, k1X), Select::k0, Dest::k_16_16_16_16_FLOAT, Float({16, 16, 16, 16}),
     1, true},
    {At(k_32_32_FLOAT, k4X), Select::k2, Dest::k_32_32_FLOAT, Float({32, 32}), 7},
    // Converted.
    {At(k_16_16_16_16_FLOAT, k4X), Select::k0123, Dest::k_8, Unorm({8}), 0, true},
    {At(k_8_8_8_8, k2X), Select::k01, Dest::k_1_5_5_5, Unorm({5, 5, 5, 1}), 1},
    {At(k_8_8_8_8, k1X), Select::k0, Dest::k_5_6_5, Unorm({5, 6, 5}), 1, true},
    {At(k_2_10_10_10, k1X), Select::k0, Dest::k_6_5_5, Unorm({5, 5, 6})},
    {At(k_16_16, k4X), Select::k23, Dest::k_8_8, Unorm({8, 8}), 0, false, -5},
    {At(k_8_8_8_8, k1X), Select::k0, Dest::k_4_4_4_4, Unorm({4, 4, 4, 4}), 0, false, 0, 2},
    {At(k_32_FLOAT, k1X), Select::k0, Dest::k_16, Unorm({16})},
    {At(k_16_16, k1X), Select::k0, Dest::k_16_FLOAT, Float({16})},
    {At(k_8_8_8_8, k4X), Select::k0123, Dest::k_8_8_8_8, Unorm({8, 8, 8, 8}), 3, true, 1},
    {At(k_2_10_10_10_FLOAT, k1X), Select::k0, Dest::k_2_10_10_10, Unorm({10, 10, 10, 2})},
    {At(k_8_8_8_8, k1X), Select::k0, Dest::k_10_11_11, Unorm({11, 11, 10})},
    {At(k_8_8_8_8, k1X), Select::k0, Dest::k_11_11_10, Unorm({10, 11, 11})},
    {At(k_16_16_FLOAT, k2X), Select::k1, Dest::k_16_16, Unorm({16, 16}), 1},
    {At(k_32_32_FLOAT, k2X), Select::k01, Dest::k_16_16_FLOAT, Float({16, 16})},
    {At(k_16_16, k1X), Select::k0, Dest::k_32_FLOAT, Float({32}), 3, false, 3},
    {At(k_8_8_8_8, k4X), Select::k1, Dest::k_16_16_16_16, Unorm({16, 16, 16, 16}), 1},
    {At(k_2_10_10_10_FLOAT, k2X), Select::k01, Dest::k_16_16_16_16_FLOAT, Float({16, 16, 16, 16}),
     7, true, -2},
    {At(k_16_16, k1X), Select::k0, Dest::k_32_32_FLOAT, Float({32, 32})},
    {At(k_16_16_16_16, k4X), Select::k01, Dest::k_32_32_32_32_FLOAT, Float({32, 32, 32, 32}), 15},
};

// Works out on the CPU what a pixel should become: each selected sample is decoded and biased, the
// results are averaged, and red and blue are exchanged last. Nothing is clamped or rounded here,
// which is left to the comparison.
Channels ResolvePixel(const Copy& copy, const std::vector<uint32_t>& edram, uint32_t x,
                      uint32_t y) {
  // Indexed by the sample selection itself, so the order of the lists must follow the enumeration.
  const std::vector<uint32_t> kSamples[] = {{0}, {1}, {2}, {3}, {0, 1}, {2, 3}, {0, 1, 2, 3}};
  const std::vector<uint32_t>& samples = kSamples[static_cast<size_t>(copy.select)];
  const RenderTargetKey key = copy.source.key;
  Channels result{};
  for (const uint32_t sample : samples) {
    // The high bit of a sample's number chooses its column and the low bit its row. With four
    // samples, sample 3 of pixel (88, 24) is at column 177 and row 49.
    const size_t at = WordIndex(key, x * Columns(key) + sample / 2, y * Rows(key) + sample % 2);
    // The second word is read for 32-bit formats as well. It does no harm there, since their
    // widths end within the first.
    const Channels value = GetEncoding(key).Decode(edram[at] | Texel{edram[at + 1]} << 32);
    for (int i = 0; i < 4; ++i) result[i] += std::ldexp(value[i], copy.bias) / samples.size();
  }
  if (copy.swap) std::swap(result[0], result[2]);
  return result;
}

void SetDestination(TargetRig& rig, reg::RB_COPY_DEST_INFO info, uint32_t address = kAddress) {
  rig.regs().Set(info);
  rig.regs().Set(
      reg::RB_COPY_DEST_PITCH{.copy_dest_pitch = kDestPitch, .copy_dest_height = kDestHeight});
  rig.regs()[regno::RB_COPY_DEST_BASE] = address;
}

bool Issue(TargetRig& rig, const Copy& copy) {
  // A mask's position in this list is the value of the byte order in the register, so 3 becomes 2.
  // A copy must use one of the listed masks, or the search yields a value past the last.
  constexpr std::array<uint32_t, 6> kByteXors{0, 1, 3, 2, 7, 15};
  const auto endian = std::ranges::find(kByteXors, copy.byte_xor) - kByteXors.begin();
  SetDestination(rig, reg::RB_COPY_DEST_INFO{.copy_dest_endian = xenos::Endian128(endian),
                                             .copy_dest_array = copy.slice.has_value(),
                                             .copy_dest_slice = copy.slice.value_or(0),
                                             .copy_dest_format = copy.format,
                                             .copy_dest_exp_bias = copy.bias,
                                             .copy_dest_swap = copy.swap});
  rig.Select(copy.source);
  // Source 4 selects depth, and 0 the first colour target.
  return rig.Resolve(kArea, reg::RB_COPY_CONTROL{.copy_src_select = copy.source.key.is_depth * 4u,
                                                 .copy_sample_select = copy.select,
                                                 .copy_command = xenos::CopyCommand::kConvert});
}

// Reads the destination back, finds every texel through the tiling functions and compares its
// channels with ResolvePixel. It erases what it reads as it goes, so that anything left at the end
// was written outside the rectangle.
void ExpectCopied(TargetRig& rig, const Copy& copy, const std::vector<uint32_t>& edram) {
  std::vector<uint8_t> bytes = rig.ReadSharedMemory(kAddress, kDestBytes);
  const uint32_t size = copy.encoding.size();
  const uint32_t size_log2 = std::countr_zero(size);
  for (uint32_t y = kArea.top; y < kArea.bottom; ++y) {
    for (uint32_t x = kArea.left; x < kArea.right; ++x) {
      const uint32_t offset = copy.slice
                                  ? texture_util::GetTiledOffset3D(x, y, *copy.slice, kDestPitch,
                                                                   kDestHeight, size_log2)
                                  : texture_util::GetTiledOffset2D(x, y, kDestPitch, size_log2);
      // Covers both ends with one comparison: for a texel below the reported start, the unsigned
      // difference wraps to a huge number and fails too.
      ASSERT_LT(kAddress + offset - rig.written_address, rig.written_length);
      Texel texel = 0;
      for (uint32_t i = 0; i < size; ++i) {
        // The mask puts the bytes back in order: with 3, byte 0 of the texel comes from byte 3 in
        // memory. Each byte is set back to the fill value once read.
        texel |= Texel{std::exchange(bytes[offset + (i ^ copy.byte_xor)], kUntouched)} << (8 * i);
      }
      const Channels actual = copy.encoding.Decode(texel);
      const Channels exact = ResolvePixel(copy, edram, x, y);
      for (uint32_t i = 0; i < 4 && copy.encoding.widths[i]; ++i) {
        const uint32_t width = copy.encoding.widths[i];
        const bool is_unorm = copy.encoding.number == Number::kUnorm;
        // Unorm results may be off by half a step and a little more, about 0.002 for 8 bits.
        // Floats get a small absolute allowance and a relative one, larger for 16 bits because of
        // their short mantissa. The shift is done in int, so a unorm channel must stay narrower
        // than 31 bits.
        const double tolerance = is_unorm ? 0.51 / ((1 << width) - 1)
                                          : 1e-5 + (width == 16 ? 1e-3 : 1e-6) * std::abs(exact[i]);
        // A unorm destination cannot hold values outside 0 to 1, so a source of 1.5 is expected as
        // 1.
        ASSERT_NEAR(actual[i], is_unorm ? std::clamp(exact[i], 0.0, 1.0) : exact[i], tolerance)
            << fmt::format("channel {} at {}, {}", i, x, y);
      }
    }
  }
  // Every byte of the rectangle has been reset by now, so a different one is a stray write.
  EXPECT_EQ(std::ranges::count(bytes, kUntouched), kDestBytes);
}

TEST(ResolveTest, CopiesOfEveryKindWriteTheirRectangleAndNothingElse) {
  test::VulkanTestDevice gpu;
  TargetRig rig(gpu.device());
  // Left with its default seed, so every run uses the same data.
  std::mt19937 random;
  for (const Copy& copy : kCopies) {
    SCOPED_TRACE(&copy - kCopies);
    // Floats stay below 2, and so are numbers.
    const uint32_t mask = GetEncoding(copy.source.key).number == Number::kFloat ? ~0x40004000 : ~0u;
    std::vector<uint32_t> edram(kTiles * rig.tile_words);
    std::ranges::generate(edram, [&] { return random() & mask; });
    rig.WriteEdram(kBase, edram);
    // Refilled before each copy, or the texels of the previous one would count as stray writes.
    std::memset(rig.base.guest.Guest(kAddress), kUntouched, kDestBytes);
    ASSERT_TRUE(Issue(rig, copy));
    ExpectCopied(rig, copy, edram);
  }
}

// Describes the resolved memory as a tiled texture of 192 by 32 texels. The address is stored in
// pages, and the shift drops its lower bits, so it must be aligned to a page. The destination of
// the other copies, 0x200010, would not do.
xenos::yu_gpu_texture_fetch_t DescribeTexture(uint32_t address, Dest format) {
  return xenos::yu_gpu_texture_fetch_t{
      .type = xenos::FetchConstantType::kTexture,
      .pitch = kDestPitch / 32,
      .tiled = 1,
      .format = format,
      .base_address = address >> xenos::kTexturePageSizeLog2,
      .size = ToWord(xenos::TextureSize2D{.width = kDestPitch - 1, .height = 31}),
      .swizzle = xenos::kTextureSwizzleXYZW,
      .dimension = xenos::DataDimension::k2DOrStacked};
}

TEST(ResolveTest, TheResultSamplesAsThePictureAtEveryScale) {
  test::VulkanTestDevice gpu;
  constexpr uint32_t kTexture = 0x400000;
  constexpr std::pair<Select, Dest> kCases[] = {{Select::k0, Dest::k_8_8_8_8},
                                                {Select::k0123, Dest::k_8_8_8_8},
                                                {Select::k0, Dest::k_8},
                                                {Select::k0, Dest::k_8_8},
                                                {Select::k0123, Dest::k_16_16_16_16},
                                                {Select::k0, Dest::k_32_32_32_32_FLOAT}};
  for (const VkExtent2D scale : {VkExtent2D{1, 1}, VkExtent2D{2, 1}, VkExtent2D{1, 2}}) {
    // Only the scale that doubles the width resolves directly from the host targets, so both ways
    // are covered in one test.
    test::ScopedFlag direct("direct_host_resolve", scale.width == 2 ? "true" : "false");
    TargetRig rig(gpu.device(), scale);
    ASSERT_TRUE(rig.Bind({At(k_8_8_8_8, k4X)}, 4));
    rig.Paint();
    // With these centres, the first half of a scaled pixel is filled from its neighbour.
    rig.regs().Set(reg::PA_SU_VTX_CNTL{.pix_center = xenos::PixelCenter::kZero});
    for (const auto& [select, format] : kCases) {
      SCOPED_TRACE(static_cast<int>(format));
      SetDestination(rig, reg::RB_COPY_DEST_INFO{.copy_dest_format = format}, kTexture);
      ASSERT_TRUE(rig.Resolve({0, 0, kDestPitch, 32},
                              reg::RB_COPY_CONTROL{.copy_sample_select = select,
                                                   .copy_command = xenos::CopyCommand::kConvert}));
      rig.base.Bind(DescribeTexture(kTexture, format));
      const VkExtent3D size{kDestPitch * scale.width, 32 * scale.height, 1};
      const auto texels = rig.base.Read(xenos::FetchOpDimension::k2D, false, size);
      // The cases use either the first sample or the average of all four.
      const uint32_t count = select == Select::k0 ? 1 : 4;
      for (uint32_t i = 0; i < texels.size(); ++i) {
        // On a doubled axis, texel 0 is expected to hold what was painted at 1, and all others
        // keep their own position. Without scaling, the bound is 0 and changes nothing.
        const uint32_t x = std::max(i % size.width, scale.width / 2);
        const uint32_t y = std::max(i / size.width, scale.height / 2);
        float red = 0;
        for (uint32_t sample = 0; sample < count; ++sample) {
          red += TargetRig::PaintedWord(x, y, sample) & 0xFF;
        }
        // Compared in steps of 1/255, so half a step of rounding is allowed, even for the wider
        // formats.
        ASSERT_NEAR(texels[i][0] * 255, red / count, 0.51f) << "texel " << i;
      }
    }
  }
}

// Clears the area in each of several formats and compares all 60 tiles with a copy edited on the
// CPU, so a missed word and a stray one both fail. Both paths use it, and differ only in how the
// tiles are filled and read back.
void ExpectClearsCoverTheirRectangle(TargetRig& rig) {
  constexpr std::array<uint32_t, 2> kValue{0x5FBAC9A9, 0x8000FC01};
  const VkExtent2D scale = rig.scale;
  for (const EdramView& view :
       {At(k_8_8_8_8, k1X), At(k_2_10_10_10_FLOAT, k2X), At(k_16_16, k4X), At(k_32_FLOAT, k1X),
        At(k_16_16_16_16_FLOAT, k1X), At(k_32_32_FLOAT, k4X), At(kD24S8, k4X), At(kD24FS8, k1X)}) {
    const RenderTargetKey key = view.key;
    SCOPED_TRACE(key.GetFormatName());
    const bool is_host_path = rig.cache.GetPath() == RenderTargetCache::Path::kHostRenderTargets;
    std::vector<uint32_t> expected(kTiles * rig.tile_words, 0x12345678);
    // On the host path the contents live in render targets, so they are painted through a surface
    // 6 tiles wide and 10 tiles high, then dumped to learn the words before the clear. The
    // interlock path works on the buffer itself, which can be written directly.
    if (is_host_path) {
      ASSERT_TRUE(rig.Bind({{k_8_8_8_8, k1X, kBase, 6}}, kTiles / 6));
      rig.Paint();
      expected = rig.Dump(kBase, kTiles);
    } else {
      rig.WriteEdram(kBase, expected);
    }

    rig.Select(view);
    // Depth and colour share the first value, so the loop below need not tell them apart. The
    // second value matters only to 64-bit colour, as its second word.
    rig.regs()[regno::RB_DEPTH_CLEAR] = rig.regs()[regno::RB_COLOR_CLEAR] = kValue[0];
    rig.regs()[regno::RB_COLOR_CLEAR_LO] = kValue[1];
    ASSERT_TRUE(
        rig.Resolve(kArea, reg::RB_COPY_CONTROL{.copy_src_select = key.is_depth * 4u,
                                                .color_clear_enable = 1,
                                                .depth_clear_enable = key.is_depth,
                                                .copy_command = xenos::CopyCommand::kNull}));
    // A clear without a copy must not report any guest memory as written.
    EXPECT_EQ(rig.written_length, 0);

    // The rectangle is in guest pixels, but words belong to scaled samples: with four samples and
    // twice the width, its left edge of 88 is column 352.
    const uint32_t columns = Columns(key) * scale.width;
    const uint32_t rows = Rows(key) * scale.height;
    for (uint32_t y = kArea.top * rows; y < kArea.bottom * rows; ++y) {
      for (uint32_t x = kArea.left * columns; x < kArea.right * columns; ++x) {
        std::copy_n(kValue.begin(), key.Is64bpp() ? 2 : 1, &expected[WordIndex(key, x, y, scale)]);
      }
    }
    EXPECT_TRUE((is_host_path ? rig.Dump(kBase, kTiles) : rig.ReadEdram(kBase, kTiles)) ==
                expected);
  }
}

TEST(ResolveTest, HostClearsChangeOnlyTheirRectangle) {
  test::VulkanTestDevice gpu;
  test::HideUnormDepth(gpu.provider().instance());
  TargetRig rig(gpu.device(), {2, 1});
  ExpectClearsCoverTheirRectangle(rig);
}

TEST(ResolveTest, InterlockClearsChangeOnlyTheirRectangle) {
  // The flag and the property below have to be set before the rig is made, because the cache has
  // already chosen its path when the constructor returns.
  test::ScopedFlag path("render_target_path_vulkan", "fsi");
  test::VulkanTestDevice gpu;
  // Only draws would find out that it has none.
  gpu.device().properties().fragmentShaderPixelInterlock = true;
  for (const VkExtent2D scale : {VkExtent2D{1, 1}, VkExtent2D{2, 1}, VkExtent2D{1, 2}}) {
    TargetRig rig(gpu.device(), scale);
    ASSERT_EQ(rig.cache.GetPath(), RenderTargetCache::Path::kPixelShaderInterlock);
    ExpectClearsCoverTheirRectangle(rig);
  }
}

// Kept outside the test because its replacement is a plain function, which has no other way to
// reach them.
PFN_vkCmdPushConstants g_real_push_constants;
std::vector<uint32_t> g_compute_push_sizes;

// Notes the size of each push meant for compute alone and passes every push on unchanged.
void NotePush(VkCommandBuffer commands, VkPipelineLayout layout, VkShaderStageFlags stages,
              uint32_t offset, uint32_t size, const void* values) {
  if (stages == VK_SHADER_STAGE_COMPUTE_BIT) g_compute_push_sizes.push_back(size);
  g_real_push_constants(commands, layout, stages, offset, size, values);
}

TEST(ResolveTest, AnInterlockColorClearAfterADepthClearKeepsItsCoordinates) {
  test::ScopedFlag path("render_target_path_vulkan", "fsi");
  test::VulkanTestDevice gpu;
  gpu.device().properties().fragmentShaderPixelInterlock = true;
  TargetRig rig(gpu.device());
  ASSERT_EQ(rig.cache.GetPath(), RenderTargetCache::Path::kPixelShaderInterlock);
  // Three rows of tiles each, apart: a row of the 64-bit colour is twice as many tiles.
  const EdramView depth = At(kD24S8, k1X);
  // The depth surface covers 3 * 5 = 15 tiles, so starting 20 tiles on keeps the 30 tiles of
  // colour clear of it. The sum goes past the end of EDRAM and has to be wrapped.
  const EdramView color(k_32_32_FLOAT, k1X, edram::WrapTile(kBase + 20), kPitch);
  const uint32_t depth_span = 3 * depth.key.GetPitchTiles();
  const uint32_t color_span = 3 * color.key.GetPitchTiles();
  std::vector<uint32_t> expected_depth(depth_span * rig.tile_words, 0x12345678);
  std::vector<uint32_t> expected_color(color_span * rig.tile_words, 0x12345678);
  rig.WriteEdram(depth.key.base_tiles, expected_depth);
  rig.WriteEdram(color.key.base_tiles, expected_color);

  rig.Select(depth);
  rig.Select(color);
  rig.regs()[regno::RB_DEPTH_CLEAR] = 0xABCDEF12;
  rig.regs()[regno::RB_COLOR_CLEAR] = 0x5FBAC9A9;
  rig.regs()[regno::RB_COLOR_CLEAR_LO] = 0x8000FC01;
  ui::vulkan::DeviceFunctions& functions = gpu.device().functions();
  // Installed only after the buffers are filled, so pushes made by that setup are not in the list.
  g_real_push_constants = std::exchange(functions.vkCmdPushConstants, NotePush);
  g_compute_push_sizes.clear();
  ASSERT_TRUE(rig.Resolve(kArea, reg::RB_COPY_CONTROL{.color_clear_enable = 1,
                                                      .depth_clear_enable = 1,
                                                      .copy_command = xenos::CopyCommand::kNull}));
  rig.Finish();
  functions.vkCmdPushConstants = g_real_push_constants;
  // The second clear pushes four bytes fewer than the first and so depends on constants that are
  // already there. The comparison below shows that both clears still hit the right words.
  EXPECT_EQ(g_compute_push_sizes, (std::vector<uint32_t>{16, 12}));

  for (uint32_t y = kArea.top; y < kArea.bottom; ++y) {
    for (uint32_t x = kArea.left; x < kArea.right; ++x) {
      expected_depth[WordIndex(depth.key, x, y)] = 0xABCDEF12;
      const size_t color_word = WordIndex(color.key, x, y);
      // The high register fills the first word of a 64-bit sample, and the low one the second.
      expected_color[color_word] = 0x5FBAC9A9;
      expected_color[color_word + 1] = 0x8000FC01;
    }
  }
  EXPECT_TRUE(rig.ReadEdram(depth.key.base_tiles, depth_span) == expected_depth);
  EXPECT_TRUE(rig.ReadEdram(color.key.base_tiles, color_span) == expected_color);
}

// Keys that differ in their source or in the bool share their shader's pipeline, each kept apart.
TEST(ResolveTest, DirectResolvesShareTheirShadersPipelineUnderEveryKey) {
  using Shader = draw_util::ResolveCopyShaderIndex;
  test::VulkanTestDevice gpu;
  TargetRig rig(gpu.device());
  RenderTargetDescriptors descriptors;
  // The order matters: the buffer needs the layout made by the descriptors, and the passes need
  // both.
  ASSERT_TRUE(descriptors.Initialize(gpu.device()));
  EdramBuffer edram(rig.base.services.barriers, EdramBufferUsage::kFragmentRead);
  ASSERT_TRUE(edram.Initialize(gpu.device(), 1, descriptors.storage_buffer_layout()));
  ResolvePasses passes(rig.base.services, rig.cache.config(), edram);
  ASSERT_TRUE(passes.CreateCopyPipelines(descriptors));

  const DumpPipelineKey color = DumpPipelineKey::For(At(k_8_8_8_8, k1X).key);
  const DumpPipelineKey depth = DumpPipelineKey::For(At(kD24S8, k4X).key);
  const VkPipeline full = passes.GetDirectResolvePipeline({color, Shader::kFull32bpp, false});
  EXPECT_NE(full, VK_NULL_HANDLE);
  // Each of these calls changes one part of the key, first the bool and then the source, and must
  // get the same pipeline back.
  EXPECT_EQ(passes.GetDirectResolvePipeline({color, Shader::kFull32bpp, true}), full);
  EXPECT_EQ(passes.GetDirectResolvePipeline({depth, Shader::kFull32bpp, false}), full);
  EXPECT_EQ(passes.GetDirectResolvePipeline({color, Shader::kFull32bpp, true}), full);
  // The fourth call repeated the second one's key, so it adds no entry.
  EXPECT_EQ(passes.direct_resolve_keys(), 3u);

  const VkPipeline fast = passes.GetDirectResolvePipeline({color, Shader::kFast32bpp4xMSAA, false});
  EXPECT_NE(fast, VK_NULL_HANDLE);
  EXPECT_NE(fast, full);
  EXPECT_EQ(passes.GetDirectResolvePipeline({color, Shader::kUnknown, false}), VK_NULL_HANDLE);
  // Asked twice on purpose: a shader without a pipeline is remembered under its key as well. With
  // the fast shader's key, that makes five.
  EXPECT_EQ(passes.GetDirectResolvePipeline({color, Shader::kUnknown, false}), VK_NULL_HANDLE);
  EXPECT_EQ(passes.direct_resolve_keys(), 5u);
}

TEST(ResolveTest, ADestinationOutOfReachFailsAndReportsNoRange) {
  test::VulkanTestDevice gpu;
  TargetRig rig(gpu.device());
  test::LogCapture log;
  constexpr reg::RB_COPY_CONTROL kCopy{.copy_command = xenos::CopyCommand::kConvert};
  constexpr reg::RB_COPY_DEST_INFO kDest{.copy_dest_format = Dest::k_8_8_8_8};
  rig.Select(At(k_8_8_8_8, k1X));
  // Only 0x1000 bytes remain before the end of physical memory, too few for the rectangle.
  SetDestination(rig, kDest, xenos::kPhysicalMemorySize - 0x1000);
  EXPECT_FALSE(rig.Resolve(kArea, kCopy));

  SetDestination(rig, kDest);
  // The address is good again, and now the limit on a storage buffer's range is what the
  // destination exceeds.
  gpu.device().properties().maxStorageBufferRange = 0x1000;
  EXPECT_FALSE(rig.Resolve(kArea, kCopy));
  EXPECT_EQ(rig.written_length, 0);
  EXPECT_TRUE(log.Has("Failed to obtain the resolve destination memory region"));
  // Left equals right, so there is nothing to copy. It succeeds although the small limit is still
  // in force.
  EXPECT_TRUE(rig.Resolve({8, 8, 8, 16}, kCopy)) << "an empty rectangle needs no destination";
}

}  // namespace
}  // namespace qor::graphics::vulkan

// Runs every load shader over random guest data and compares with conversions done texel by texel.
#include "qor/graphics/texture/load_shaders.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "qor/base/byte_order.h"
#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/ui/vulkan/descriptor_pools.h"
#include "tests/support/vulkan/test_device.h"

namespace qor::graphics {
namespace {

namespace vulkan = ui::vulkan;
using Bytes = std::vector<uint8_t>;
using enum LoadShaderIndex;

// The bits of a block of up to 16 bytes.
struct Block {
  // The count may be 32, because the mask is built in 64 bits.
  uint32_t Get(uint32_t first, uint32_t count) const {
    return static_cast<uint32_t>(bits >> first) & static_cast<uint32_t>((uint64_t{1} << count) - 1);
  }
  unsigned __int128 bits = 0;
};

// Fields as (value, width), from the lowest bit.
Bytes Pack(const std::vector<std::pair<uint32_t, uint32_t>>& fields) {
  Bytes bytes;
  uint32_t position = 0;
  for (const auto& [value, width] : fields) {
    // Bits of a value above its width are dropped, which lets callers pass negative numbers as
    // unsigned. {5, 4} followed by {3, 4} gives the byte 0x35.
    for (uint32_t bit = 0; bit < width; ++bit, ++position) {
      if (position % 8 == 0) bytes.push_back(0);
      bytes.back() |= ((value >> bit) & 1) << (position % 8);
    }
  }
  return bytes;
}

Bytes Of(std::initializer_list<uint32_t> values) { return Bytes(values.begin(), values.end()); }

// Widens a field by repeating its top bits below it, so that full scale stays full scale: from 5
// to 8 bits, 22 becomes 176 | 5 = 181 and 31 becomes 255. The result may be at most twice as wide,
// or the right shift would go negative.
uint32_t Replicate(uint32_t value, uint32_t from, uint32_t to) {
  return (value << (to - from)) | (value >> (2 * from - to));
}

Bytes Rgba16(const Block& b, std::array<uint32_t, 3> widths, bool is_signed) {
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  uint32_t first = 0;
  for (const uint32_t width : widths) {
    const uint32_t field = b.Get(std::exchange(first, first + width), width);
    // The lowest code means -1 like the one above it, so 10 bits clamp -512 to -511. Widening the
    // magnitude before restoring the sign keeps both ends symmetrical: 511 becomes 32767 and -511
    // becomes -32767.
    const int32_t value = std::max(SignExtend(field, width), 1 - (1 << (width - 1)));
    const int32_t magnitude = Replicate(std::abs(value), width - 1, 15);
    fields.emplace_back(
        is_signed ? (value < 0 ? -magnitude : magnitude) : Replicate(field, width, 16), 16);
  }
  fields.emplace_back(is_signed ? 0x7FFF : 0xFFFF, 16);
  return Pack(fields);
}

Bytes Halves(const Block& b, uint32_t count, bool is_signed) {
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = b.Get(16 * i, 16);
    // -32768 / 32767 falls just below -1 and is clamped.
    const float value =
        is_signed ? std::max(SignExtend(word, 16) / 32767.0f, -1.0f) : word / 65535.0f;
    fields.emplace_back(std::bit_cast<uint16_t>(static_cast<_Float16>(value)), 16);
  }
  return Pack(fields);
}

uint32_t Blend(uint32_t a, uint32_t b, uint32_t code) {
  return std::array{a, b, (2 * a + b) / 3, (a + 2 * b) / 3}[code];
}

// Texel `t` of the colour block at bit `at`.
Bytes Color(const Block& b, uint32_t at, uint32_t t, std::optional<uint32_t> alpha) {
  const uint32_t code = b.Get(at + 32 + 2 * t, 2);
  // A block without separate alpha has three colours when its first end colour, compared as a raw
  // 16-bit number, is not above the second. Code 2 is then the average and code 3 transparent
  // black.
  const bool three_colors = !alpha && b.Get(at, 16) <= b.Get(at + 16, 16);
  if (three_colors && code == 3) return {0, 0, 0, 0};
  Bytes texel;
  for (const auto& [first, width] : {std::pair{11, 5}, {5, 6}, {0, 5}}) {
    const uint32_t one = Replicate(b.Get(at + first, width), width, 8);
    const uint32_t two = Replicate(b.Get(at + 16 + first, width), width, 8);
    texel.push_back(three_colors && code == 2 ? (one + two) / 2 : Blend(one, two, code));
  }
  texel.push_back(alpha.value_or(255));
  return texel;
}

// With the first end above the second, 2 + 6 values fill all eight codes, and the appended 0 and
// 255 lie out of reach. Otherwise there are 2 + 4, so codes 6 and 7 pick 0 and 255. Ends 200 and
// 60 give (200 * 6 + 60) / 7 = 180 for code 2.
uint32_t Channel(const Block& b, uint32_t at, uint32_t t) {
  const uint32_t one = b.Get(at, 8), two = b.Get(at + 8, 8), steps = one > two ? 7 : 5;
  std::vector<uint32_t> palette{one, two};
  for (uint32_t i = 1; i < steps; ++i) palette.push_back((one * (steps - i) + two * i) / steps);
  palette.insert(palette.end(), {0, 255});
  return palette[b.Get(at + 16 + 3 * t, 3)];
}

// The host bytes of a block, or of texel `t` of a 4x4 block.
Bytes Convert(LoadShaderIndex shader, uint32_t block_bytes, const Block& b, uint32_t t) {
  const auto field = [&](uint32_t first, uint32_t width) {
    return std::pair(b.Get(first, width), width);
  };
  const auto wide = [&](uint32_t first, uint32_t width) {
    return Replicate(b.Get(first, width), width, 8);
  };
  const auto byte = [&](uint32_t index) { return b.Get(8 * index, 8); };
  const auto nibble_of = [&](uint32_t bit) { return std::pair(b.Get(4 * t + bit, 1) * 15, 4u); };
  const auto bits_of = [](float value) { return Pack({{std::bit_cast<uint32_t>(value), 32}}); };
  switch (shader) {
    case kR5G5B5A1ToB5G5R5A1:
      return Pack({field(10, 5), field(5, 5), field(0, 5), field(15, 1)});
    case kR5G6B5ToB5G6R5:
      return Pack({field(11, 5), field(5, 6), field(0, 5)});
    case kR5G6B5ToRGBA8:
      return Of({wide(0, 5), wide(5, 6), wide(11, 5), wide(11, 5)});
    case kR5G5B6ToB5G6R5WithRBGASwizzle:
      return Pack({field(5, 5), field(10, 6), field(0, 5)});
    case kRGBA4ToARGB4:
      // Moves the top nibble to the bottom: 0xABCD becomes 0xBCDA.
      return Pack({field(12, 4), field(0, 12)});
    case kRGBA4ToRGBA8:
      return Of({wide(0, 4), wide(4, 4), wide(8, 4), wide(12, 4)});
    case kGBGR8ToRGB8:
      // Four bytes hold two texels, which share bytes 3 and 1 and have bytes 0 and 2 to
      // themselves. The fourth channel repeats the third.
      return Of({byte(3), byte(0), byte(1), byte(1), byte(3), byte(2), byte(1), byte(1)});
    case kBGRG8ToRGB8:
      return Of({byte(2), byte(1), byte(0), byte(0), byte(2), byte(3), byte(0), byte(0)});
    case kR10G11B11ToRGBA16:
    case kR10G11B11ToRGBA16SNorm:
      return Rgba16(b, {10, 11, 11}, shader == kR10G11B11ToRGBA16SNorm);
    case kR11G11B10ToRGBA16:
    case kR11G11B10ToRGBA16SNorm:
      return Rgba16(b, {11, 11, 10}, shader == kR11G11B10ToRGBA16SNorm);
    case kR16UNormToFloat:
    case kRG16UNormToFloat:
    case kRGBA16UNormToFloat:
      return Halves(b, block_bytes / 2, false);
    case kR16SNormToFloat:
    case kRG16SNormToFloat:
    case kRGBA16SNormToFloat:
      return Halves(b, block_bytes / 2, true);
    case kDXT1ToRGBA8:
      return Color(b, 0, t, std::nullopt);
    case kDXT3ToRGBA8:
      // Alpha fills the low 64 bits and colour the high ones. Passing an alpha also turns off the
      // three-colour mode.
      return Color(b, 64, t, wide(4 * t, 4));
    case kDXT5ToRGBA8:
      return Color(b, 64, t, Channel(b, 0, t));
    case kDXNToRG8:
      return Of({Channel(b, 0, t), Channel(b, 64, t)});
    case kDXT3A:
      return Of({wide(4 * t, 4)});
    case kDXT3AAs1111ToARGB4:
      return Pack({nibble_of(0), nibble_of(3), nibble_of(2), nibble_of(1)});
    case kDXT5AToR8:
      return Of({Channel(b, 0, t)});
    case kCTX1:
      // Both channels use the same code, and the four-value blend applies whatever the order of
      // the ends.
      return Of({Blend(byte(1), byte(3), b.Get(32 + 2 * t, 2)),
                 Blend(byte(0), byte(2), b.Get(32 + 2 * t, 2))});
    case kDepthUnorm:
      // Depth sits above the low 8 bits. Adding its top bit turns 0xFFFFFF into 2^24, which scales
      // to exactly 1, while 0 stays 0.
      return bits_of(std::ldexp(static_cast<float>(b.Get(8, 24) + b.Get(31, 1)), -24));
    case kDepthFloat:
      return bits_of(xenos::Float20e4To32(b.Get(8, 24)));
    default: {
      // Shaders without a case of their own are expected to change nothing but the byte order,
      // which ReadBlock has already undone.
      const auto* bytes = reinterpret_cast<const uint8_t*>(&b.bits);
      return Bytes(bytes, bytes + block_bytes);
    }
  }
}

// Runs one load shader at a time from a source buffer, filled once with random bytes, into a
// mapped destination buffer that is compared on the CPU.
class LoadShaderTest : public testing::Test {
 protected:
  static constexpr size_t kBufferSize = 1 << 20;
  static constexpr VkDescriptorPoolSize kOneBuffer{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1};

  LoadShaderTest() {
    const VkDescriptorSetLayoutBinding binding{0, kOneBuffer.type, 1, VK_SHADER_STAGE_COMPUTE_BIT};
    set_layout_ = vulkan::Create(
        gpu_.device(),
        VkDescriptorSetLayoutCreateInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                        nullptr, 0, 1, &binding});
    // Both sets hold one storage buffer, so one layout serves twice. Set 0 is the destination and
    // set 1 the source, and the order of sets_ below has to match the shaders.
    const std::array layouts{set_layout_.get(), set_layout_.get()};
    const VkPushConstantRange constants{VK_SHADER_STAGE_COMPUTE_BIT, 0,
                                        sizeof(TextureLoadConstants)};
    layout_ = vulkan::Create(
        gpu_.device(), VkPipelineLayoutCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                                  nullptr, 0, 2, layouts.data(), 1, &constants});
    sets_ = {Describe(dest_.buffer.get()), Describe(source_.buffer.get())};
    std::generate_n(source_.mapping, kBufferSize, std::mt19937(5));
  }

  VkDescriptorSet Describe(VkBuffer buffer) {
    // The write points at this local, so it must live until the update call returns.
    const VkDescriptorBufferInfo info{buffer, 0, VK_WHOLE_SIZE};
    const VkWriteDescriptorSet write{
        .sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
        .dstSet = descriptors_.Allocate(set_layout_.get(), {&kOneBuffer, 1}),
        .descriptorCount = 1,
        .descriptorType = kOneBuffer.type,
        .pBufferInfo = &info};
    gpu_.vk().vkUpdateDescriptorSets(gpu_.device().device(), 1, &write, 0, nullptr);
    return write.dstSet;
  }

  void Dispatch(VkPipeline pipeline, const LoadShaderInfo& info,
                const TextureLoadConstants& level) {
    // Zeroes let Run tell written bytes from untouched ones, and keep an earlier shader's output
    // from passing for this one's.
    std::memset(dest_.mapping, 0, kBufferSize);
    // Run reads the mapping as soon as this returns, so Submit has to wait for the commands.
    gpu_.Submit([&, &vk = gpu_.vk()](VkCommandBuffer commands) {
      vk.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
      vk.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, layout_.get(), 0, 2,
                                 sets_.data(), 0, nullptr);
      vk.vkCmdPushConstants(commands, layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(level),
                            &level);
      vk.vkCmdDispatch(commands, info.GetGroupCountX(level.width_blocks),
                       info.GetGroupCountY(level.height_blocks), level.depth);
    });
  }

  Block ReadBlock(const TextureLoadConstants& level, uint32_t size, uint32_t x, uint32_t y,
                  uint32_t z) const {
    // Scaling repeats units of 16 bytes, or 8 for one-byte blocks, rather than single blocks. A
    // guest unit grows to sx * sy units, stored column by column. With 4-byte blocks and scale 2
    // by 3, block (5, 4) belongs to guest unit 0 of row 1 and lies (1 * 3 + 1) * 16 + 1 * 4 = 68
    // bytes past that unit's tiled offset times 6.
    const uint32_t unit_size = size == 1 ? 8 : 16, per_unit = unit_size / size;
    const uint32_t sx = level.resolution_scale_x, sy = level.resolution_scale_y;
    const uint32_t guest_x = x / per_unit / sx * per_unit, size_log2 = std::countr_zero(size);
    const uint32_t tiled =
        level.is_3d ? texture_util::GetTiledOffset3D(guest_x, y / sy, z, level.guest_pitch,
                                                     level.guest_slice_pitch_rows, size_log2)
                    : texture_util::GetTiledOffset2D(guest_x, y / sy, level.guest_pitch, size_log2);
    // The tiled path takes the pitch in blocks and the linear one in bytes, as Run sets it.
    const uint32_t address =
        level.is_tiled
            ? tiled * sx * sy + (x / per_unit % sx * sy + y % sy) * unit_size + x % per_unit * size
            : (z * level.guest_slice_pitch_rows + y) * level.guest_pitch + x * size;
    // Each byte order exchanges the bytes whose addresses differ in these bits.
    uint32_t flip = std::array{0, 1, 3, 2}[static_cast<size_t>(level.endianness)];
    // One-byte blocks have nothing to exchange. Two-byte blocks take just the exchange within 16
    // bits, as the wider ones would reach into a neighbouring block.
    if (size == 1 || (size == 2 && flip != 1)) flip = 0;
    Block block;
    // The highest address goes in first and so ends up as the top byte.
    for (uint32_t i = size; i-- > 0;) {
      block.bits = block.bits << 8 | source_.mapping[(level.guest_offset + address + i) ^ flip];
    }
    return block;
  }

  // The number of blocks or texels that differ.
  int Run(LoadShaderIndex shader, VkPipeline pipeline, TextureLoadConstants level) {
    const LoadShaderInfo& info = kLoadShaderInfo[static_cast<size_t>(shader)];
    const uint32_t size =
        (2 << info.source_element_size_log2) >> info.guest_x_blocks_per_thread_log2;
    // This range and the next depend on the order of the enumerators: a shader added inside one is
    // treated as a 4x4 or half float format.
    const uint32_t side = shader >= kDXT1ToRGBA8 && shader <= kCTX1 ? 4 : 1;
    const bool is_half = shader >= kR16UNormToFloat && shader <= kRGBA16SNormToFloat;
    level.guest_offset = 4096;
    level.guest_pitch = level.is_tiled ? 64 : 64 * size;
    level.guest_slice_pitch_rows = 64;
    level.width_blocks = 35;
    level.height_blocks = level.is_3d ? 19 : 34;
    level.depth = level.is_3d ? 5 : 1;
    level.host_offset = 64;
    level.host_pitch = 48 * side * info.bytes_per_host_block;
    // Decoded images end two rows short of a whole block, 34 * 4 - 2 = 134, so the shader has to
    // cut the last row of blocks.
    level.height_texels = side == 1 ? level.height_blocks : level.height_blocks * 4 - 2;
    Dispatch(pipeline, info, level);

    int wrong = 0;
    for (uint32_t row = 0; row < level.depth * level.height_texels; ++row) {
      const uint32_t y = row % level.height_texels, z = row / level.height_texels;
      // Every column comes up in every few rows.
      for (uint32_t x = row % 5; x < level.width_blocks * side; x += 5) {
        // For 4x4 blocks, x = 6 and y = 9 is texel 1 * 4 + 2 = 6 of block (1, 2). Other formats
        // have side 1 and texel 0.
        const Bytes expected = Convert(shader, size, ReadBlock(level, size, x / side, y / side, z),
                                       y % side * side + x % side);
        const uint8_t* actual =
            dest_.mapping + 64 + row * level.host_pitch + x * info.bytes_per_host_block;
        // A driver may round a half float either way.
        for (size_t i = 0; is_half && i < expected.size(); i += 2) {
          // Neighbouring half floats of the same sign differ by one when read as integers, so this
          // allows one step.
          wrong += std::abs(LoadLE<uint16_t>(actual + i) - LoadLE<uint16_t>(&expected[i])) > 1;
        }
        wrong += !is_half && std::memcmp(actual, expected.data(), expected.size()) != 0;
      }
    }
    // The bytes of one more row must still be zero, so writes past the end count as errors.
    const uint8_t* end = dest_.mapping + 64 + level.depth * level.height_texels * level.host_pitch;
    return wrong + std::count_if(end, end + level.host_pitch, std::identity());
  }

  // Declared first so that it is destroyed last, after the buffers, layouts and descriptors made
  // from it.
  test::VulkanTestDevice gpu_;
  vulkan::util::DedicatedBuffer dest_ =
      gpu_.HostBuffer(kBufferSize, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  vulkan::util::DedicatedBuffer source_ =
      gpu_.HostBuffer(kBufferSize, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  vulkan::Unique<VkDescriptorSetLayout> set_layout_;
  vulkan::Unique<VkPipelineLayout> layout_;
  vulkan::LinkedTypeDescriptorSetAllocator descriptors_{gpu_.device(), {&kOneBuffer, 1}, 1};
  std::array<VkDescriptorSet, 2> sets_;
};

TEST_F(LoadShaderTest, EveryShaderConvertsLinearAndTiledDataInEveryByteOrder) {
  int shaders = 0;
  for (uint32_t index = 0; index < kLoadShaderCount; ++index) {
    const auto shader = static_cast<LoadShaderIndex>(index);
    const LoadShaderModule module = GetLoadShaderModule(shader);
    if (module.code.empty()) continue;
    ++shaders;
    const auto pipeline =
        vulkan::util::CreateComputePipeline(gpu_.device(), layout_.get(), module.code);
    for (uint32_t form = 0; form < 4; ++form) {
      // Bit 0 of the form picks tiling and bit 1 picks 3D. Adding the index varies which byte
      // order a form gets, and over the four forms a shader meets all four orders.
      const TextureLoadConstants level{
          .is_tiled = form & 1,
          .is_3d = form >> 1,
          .endianness = static_cast<xenos::Endian>((form + index) % 4)};
      EXPECT_EQ(Run(shader, pipeline.get(), level), 0) << module.name << " in form " << form;
    }
  }
  // Shaders without code are skipped above, so the count catches one that drops out unnoticed.
  EXPECT_EQ(shaders, 33);
}

TEST_F(LoadShaderTest, EveryScaledShaderReadsTheScaledLayout) {
  int shaders = 0;
  for (uint32_t index = 0; index < kLoadShaderCount; ++index) {
    const auto shader = static_cast<LoadShaderIndex>(index);
    const LoadShaderModule module = GetLoadShaderModule(shader, /*resolution_scaled=*/true);
    if (module.code.empty()) continue;
    ++shaders;
    const auto pipeline =
        vulkan::util::CreateComputePipeline(gpu_.device(), layout_.get(), module.code);
    // The scale is 2 by 3 for even indexes and 3 by 2 for odd ones; unequal factors show up
    // swapped axes.
    const TextureLoadConstants level{.is_tiled = 1,
                                     .is_3d = index % 3 == 0,
                                     .endianness = xenos::Endian::kSwapBytesIn16,
                                     .resolution_scale_x = 2 + index % 2,
                                     .resolution_scale_y = 3 - index % 2};
    EXPECT_EQ(Run(shader, pipeline.get(), level), 0) << module.name;
  }
  EXPECT_EQ(shaders, 23);
}

}  // namespace
}  // namespace qor::graphics

/*
 * Checks that translated vertex fetches find the right words in memory and decode them as they
 * should. A test writes words to the runner's memory, points a fetch constant at them with
 * SetBuffer, and evaluates a small vertex shader whose outputs are compared. Expected values come
 * from a shared table of formats, from plain address arithmetic, or from the driver's own vertex
 * input reading the same element.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <numeric>

#include "qor/graphics/guest/fetch_constants.h"
#include "tests/qor/graphics/shader/worked_results.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::Float4;
using test::IsFloat4;

// Holds the runner whose memory and fetch constants the tests fill. Both keep their contents
// between evaluations within a test.
class VertexFetchTest : public testing::Test {
 protected:
  // The size stays 0, since translated shaders pay it no heed.
  void SetBuffer(uint32_t constant, uint32_t address, xenos::Endian endian = {}) {
    // A vertex constant takes two words, and its address counts 32-bit words, not bytes.
    std::ranges::copy(ToWords(xenos::yu_gpu_vertex_fetch_t{.address = address, .endian = endian}),
                      &runner_.fetch_constants[2 * constant]);
  }

  test::ShaderRunner runner_;
};

TEST_F(VertexFetchTest, DecodesEveryFormatInEveryByteOrder) {
  // Where each byte of a word is taken from, by byte order: as it is, swapped within halves,
  // reversed, and with the halves swapped. Each order undoes itself, so the table that stores the
  // bytes also describes how the fetch restores them.
  constexpr std::array<std::array<uint32_t, 4>, 4> kBytePlaces{
      {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}}};
  for (const test::VertexFormatCase& row : test::kVertexFormatCases) {
    std::string text;
    // One shader fetches the same element in all four byte orders, each copy from its own four
    // words and through its own constant from 92 to 95.
    for (uint32_t mode = 0; mode < 4; ++mode) {
      SetBuffer(92 + mode, 4 * mode, static_cast<xenos::Endian>(mode));
      const auto bytes = std::as_bytes(std::span(row.words));
      const auto stored = std::as_writable_bytes(runner_.memory().subspan(4 * mode, 4));
      // Rounding i down to a multiple of 4 keeps every byte within its word. In mode 2, stored
      // byte 4 is the element's byte 7.
      for (uint32_t i = 0; i < 16; ++i) stored[i] = bytes[i / 4 * 4 + kBytePlaces[mode][i % 4]];
      text +=
          fmt::format("vfetch_full r1, r0.x, vc{}, {}; mov o{}, r1;", 92 + mode, row.options, mode);
    }
    // Using some components only makes the fetch skip words.
    text += fmt::format("vfetch_mini r1.w1y0, {}; mov o4, r1", row.options);
    const auto outputs = runner_.Evaluate(text);
    for (uint32_t mode = 0; mode < 4; ++mode) {
      EXPECT_THAT(outputs[mode], IsFloat4(row.expected)) << row.options << ", byte order " << mode;
    }
    EXPECT_THAT(outputs[4], IsFloat4(Float4{row.expected[3], 1, row.expected[1], 0}))
        << row.options;
  }
}

TEST_F(VertexFetchTest, AddressesByIndexStrideAndOffset) {
  // Each word holds 100 plus its own address, so a result tells which word was read.
  std::iota(runner_.memory().begin(), runner_.memory().begin() + 64, 100);
  SetBuffer(5, 10);
  SetBuffer(6, 1u << 27);
  runner_.vertex_constants[0] = {2.5f, -0.5f, 4.0f};
  // The index is rounded down, or to nearest with RoundIndex: 2.5 with stride 3 reads word 10 + 6
  // = 16, or 10 + 9 = 19 when rounded. An index of -0.5 becomes -1 and reads word 9. The mini
  // fetch keeps the address 10 + 4 * 5 = 30 though r1 has changed, and adds 2. Constant 96 acts as
  // a buffer at address 0. Addresses outside memory read 0, and a fetch whose predicate is false
  // leaves r2 at 4.
  const std::pair<const char*, float> kCases[] = {
      {"vfetch_full r2, r1.x, vc5, Stride=3", 116},
      {"vfetch_full r2, r1.x, vc5, Stride=3, RoundIndex=true", 119},
      {"vfetch_full r2, r1.y, vc5, Stride=1", 109},
      {"vfetch_full r2, r1.z, vc5, Offset=-7", 103},
      {"vfetch_full r2._, r1.z, vc5, Stride=5; mov r1, c1; vfetch_mini r2, Offset=2", 132},
      {"vfetch_full r2, r1.x, vc96, Stride=2", 104},
      {"vfetch_full r2, r1.x, vc6", 0},
      {"vfetch_full r2, r1.x, vc5, Offset=-11", 0},
      {"movs r2.x, c0.z; (p0) vfetch_full r2, r1.x, vc5", 4},
  };
  for (const auto& [fetch, expected] : kCases) {
    const std::string text =
        fmt::format("mov r1, c0; {}, DataFormat=FMT_32, NumFormat=integer; mov o0, r2", fetch);
    EXPECT_EQ(runner_.Evaluate(text)[0][0], expected) << fetch;
  }
}

TEST_F(VertexFetchTest, ReadsWhatTheDriversVertexInputReads) {
  struct Case {
    const char* options;
    VkFormat format;
    const char* glsl_type;
    uint32_t component_count;
  };
  // The component count limits the comparison to what the format stores, since the driver fills in
  // the others by its own rule.
  constexpr Case kCases[] = {
      {"DataFormat=FMT_8_8_8_8", VK_FORMAT_R8G8B8A8_UNORM, "vec4", 4},
      {"DataFormat=FMT_8_8_8_8, Signed=true", VK_FORMAT_R8G8B8A8_SNORM, "vec4", 4},
      {"DataFormat=FMT_8_8_8_8, NumFormat=integer", VK_FORMAT_R8G8B8A8_UINT, "uvec4", 4},
      {"DataFormat=FMT_8_8_8_8, Signed=true, NumFormat=integer", VK_FORMAT_R8G8B8A8_SINT, "ivec4",
       4},
      {"DataFormat=FMT_2_10_10_10", VK_FORMAT_A2B10G10R10_UNORM_PACK32, "vec4", 4},
      {"DataFormat=FMT_2_10_10_10, Signed=true", VK_FORMAT_A2B10G10R10_SNORM_PACK32, "vec4", 4},
      {"DataFormat=FMT_2_10_10_10, NumFormat=integer", VK_FORMAT_A2B10G10R10_UINT_PACK32, "uvec4",
       4},
      {"DataFormat=FMT_2_10_10_10, Signed=true, NumFormat=integer",
       VK_FORMAT_A2B10G10R10_SINT_PACK32, "ivec4", 4},
      {"DataFormat=FMT_16_16", VK_FORMAT_R16G16_UNORM, "vec4", 2},
      {"DataFormat=FMT_16_16, Signed=true", VK_FORMAT_R16G16_SNORM, "vec4", 2},
      {"DataFormat=FMT_16_16, Signed=true, NumFormat=integer", VK_FORMAT_R16G16_SINT, "ivec4", 2},
      {"DataFormat=FMT_16_16_16_16", VK_FORMAT_R16G16B16A16_UNORM, "vec4", 4},
      {"DataFormat=FMT_16_16_16_16, Signed=true", VK_FORMAT_R16G16B16A16_SNORM, "vec4", 4},
      {"DataFormat=FMT_16_16_16_16, NumFormat=integer", VK_FORMAT_R16G16B16A16_UINT, "uvec4", 4},
      {"DataFormat=FMT_16_16_FLOAT", VK_FORMAT_R16G16_SFLOAT, "vec4", 2},
      {"DataFormat=FMT_16_16_16_16_FLOAT", VK_FORMAT_R16G16B16A16_SFLOAT, "vec4", 4},
      {"DataFormat=FMT_32, NumFormat=integer", VK_FORMAT_R32_UINT, "uvec4", 1},
      {"DataFormat=FMT_32, Signed=true, NumFormat=integer", VK_FORMAT_R32_SINT, "ivec4", 1},
      {"DataFormat=FMT_32_32, Signed=true, NumFormat=integer", VK_FORMAT_R32G32_SINT, "ivec4", 2},
      {"DataFormat=FMT_32_32_32_32, NumFormat=integer", VK_FORMAT_R32G32B32A32_UINT, "uvec4", 4},
      {"DataFormat=FMT_32_FLOAT", VK_FORMAT_R32_SFLOAT, "vec4", 1},
      {"DataFormat=FMT_32_32_FLOAT", VK_FORMAT_R32G32_SFLOAT, "vec4", 2},
      {"DataFormat=FMT_32_32_32_FLOAT", VK_FORMAT_R32G32B32_SFLOAT, "vec4", 3},
      {"DataFormat=FMT_32_32_32_32_FLOAT", VK_FORMAT_R32G32B32A32_SFLOAT, "vec4", 4},
  };
  // The extremes of every field width, and floats, halves among them, that are neither NaN nor
  // denormal in 32 bits.
  constexpr std::array<std::array<uint32_t, 4>, 2> kElements{
      {{0x80FF7F01, 0x00017FFF, 0xFFFF8000, 0x7FFFFFFF},
       {0xC0003C00, 0x7BFF8001, 0x3F800000, 0x42F60000}}};
  SetBuffer(95, 0);
  for (const Case& row : kCases) {
    // A format that the device cannot use for vertex buffers has nothing to compare with, so its
    // row is skipped.
    if (!(runner_.device().device().GetFormatProperties(row.format).bufferFeatures &
          VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT)) {
      continue;
    }
    // Integer inputs need an integer type in GLSL, and vec4() then turns them into floats, as the
    // translated fetch does.
    test::SpirvModule host =
        test::CompileTestGlsl(test::GlslStage::kVertex, fmt::format(R"(
        layout(location = 0) in {} element;
        layout(location = 0) out vec4 interpolator;
        out gl_PerVertex {{ vec4 gl_Position; }};
        void main() {{ interpolator = vec4(element); gl_Position = vec4(0.0); }})",
                                                                    row.glsl_type));
    // This module was not translated, so its key has to be told by hand that it writes
    // interpolator 0.
    host.key.vertex.interpolator_mask = 1;
    for (const auto& element : kElements) {
      // The words go to address 0, where constant 95 points. As signed normalized bytes the first
      // word, 0x80FF7F01, is 1/127, 1, -1/127 and -1, the last one clamped from -128/127.
      std::ranges::copy(element, runner_.memory().begin());
      const Float4 translated = runner_.Evaluate(
          fmt::format("vfetch_full r1, r0.x, vc95, {}; mov o0, r1", row.options))[0];
      const Float4 driver =
          runner_.CaptureVertices(host, std::array{0u}, {{.format = row.format}})[0]
              .interpolators[0];
      // Bit for bit: NaN from the integer element passes as it is.
      for (uint32_t i = 0; i < row.component_count; ++i) {
        // Comparing bits also tells -0 from 0, which compare equal as floats.
        EXPECT_EQ(std::bit_cast<uint32_t>(translated[i]), std::bit_cast<uint32_t>(driver[i]))
            << row.options << ", element " << &element - kElements.data() << ", component " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qor::graphics

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "qor/graphics/guest/fetch_constants.h"
#include "tests/qor/graphics/shader/worked_results.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::Float4;
using test::IsFloat4;

class VertexFetchTest : public testing::Test {
 protected:
  // The size stays 0, since translated shaders pay it no heed.
  void SetBuffer(uint32_t constant, uint32_t address, xenos::Endian endian = {}) {
    std::ranges::copy(ToWords(xenos::yu_gpu_vertex_fetch_t{.address = address, .endian = endian}),
                      &runner_.fetch_constants[2 * constant]);
  }

  test::ShaderRunner runner_;
};

TEST_F(VertexFetchTest, DecodesEveryFormatInEveryByteOrder) {
  constexpr std::array<std::array<uint32_t, 4>, 4> kBytePlaces{
      {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}}};
  for (const test::VertexFormatCase& row : test::kVertexFormatCases) {
    std::string text;
    for (uint32_t mode = 0; mode < 4; ++mode) {
      SetBuffer(92 + mode, 4 * mode, static_cast<xenos::Endian>(mode));
      const auto bytes = std::as_bytes(std::span(row.words));
      const auto stored = std::as_writable_bytes(runner_.memory().subspan(4 * mode, 4));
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
  std::iota(runner_.memory().begin(), runner_.memory().begin() + 64, 100);
  SetBuffer(5, 10);
  SetBuffer(6, 1u << 27);
  runner_.vertex_constants[0] = {2.5f, -0.5f, 4.0f};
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

}  // namespace
}  // namespace qor::graphics

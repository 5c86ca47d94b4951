/*
 * Runs small shaders that export to guest memory, as compute dispatches, as vertex shaders and as
 * pixel shaders, and compares the words they leave behind. A test packs a stream's address, format
 * and length into a shader constant; the shader forms eA from it, usually adding its own index,
 * and then fills the eM registers with data. The fixture first fills the start of memory with a
 * fixed pattern, so a word that no export reached can be told from a written one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "tests/qor/graphics/spirv/export_stream.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::ExportStream;
using test::Float4;
using test::StreamConstant;
using testing::Each;
using testing::ElementsAre;
using enum xenos::TextureFormat;
using enum xenos::Endian128;
using Key = SpirvModification::Vertex;
using Type = Shader::HostVertexShaderType;
using Words = std::array<uint32_t, 4>;

constexpr uint32_t kOld = 0xCCCCCCCC;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

class SpirvMemoryExport : public testing::Test {
 protected:
  SpirvMemoryExport() {
    std::ranges::fill(runner_.memory().first(1024), kOld);
    // Scales the invocation's index so that adding the product to a stream constant moves the
    // stream's index on. Vertex and pixel shaders read it from constant 1, which tests must leave
    // alone.
    runner_.vertex_constants[1] = runner_.pixel_constants[1] = test::kIndexScale;
  }

  void Dispatch(std::string_view text, uint32_t count) {
    // The shader's own count has to agree with the one given to the runner, so both are set here.
    runner_.system.compute_memexport_vertex_count = count;
    runner_.Dispatch(
        test::TranslateVertexShader(runner_.config, text,
                                    Key{.host_vertex_shader_type = Type::kMemExportCompute}),
        count);
  }

  // Invocation i exports constant 128 + i to the stream in constant 8 + i.
  void DispatchTable(uint32_t count) {
    // Multiplying by 1 and adding constant 0 passes the stream constant to eA unchanged, so tests
    // that use this must leave constant 0 at zero. The table has room for 120 entries before its
    // streams, from constant 8 on, would run into the values at 128.
    runner_.vertex_constants[2] = {1, 1, 1, 1};
    Dispatch(R"(
        maxas r1._, r0.xx;  mov r1, c[8+a0]
        alloc export = 1
        mad eA, r1, c2, c0;  mov eM0, c[128+a0])",
             count);
  }

  Words At(uint32_t word) const { return FromWords<Words>(&runner_.memory()[word]); }

  test::ShaderRunner runner_;
};

TEST_F(SpirvMemoryExport, PacksEveryFormatAndByteOrder) {
  struct Case {
    xenos::TextureFormat format;
    Float4 value;
    std::vector<uint32_t> words;
    xenos::Endian128 endian = kNoSwap;
    // s: signed, i: integer, w: red and blue exchanged.
    std::string_view options = "";
  };
  const Float4 ramp{1, 0.5f, 0, 2};
  // Each of the 16 bytes is different, so any exchange of bytes or words can be seen in the
  // result.
  const Float4 bytes = std::bit_cast<Float4>(Words{0x41424344, 0x45464748, 0x494A4B4C, 0x4D4E4F50});
  // Words that are not listed must keep the old pattern, so k_32 with no words expects no write at
  // all. In k_1_5_5_5 the ramp gives 31, 15.5 rounded to 16, 0 and a clamped 1: 0x8000 + 0x200 +
  // 0x1F = 0x821F. Signed, red has a maximum of 15 and the single alpha bit a maximum of 0, hence
  // 0x022F.
  const std::vector<Case> cases{
      {k_8, {0.5f}, {0xCCCCCC80}},
      {k_8_A, {-1}, {0xCCCCCC81}, kNoSwap, "s"},
      {k_8_B, {kNan}, {0xCCCCCC00}},
      {k_1_5_5_5, ramp, {0xCCCC821F}},
      {k_1_5_5_5, {1, -1, 0, 1}, {0xCCCC022F}, kNoSwap, "s"},
      {k_5_6_5, {0, 0.5f, 1}, {0xCCCCFC00}},
      {k_6_5_5, {0, 0.5f, 1}, {0xCCCCFE00}},
      {k_8_8_8_8, ramp, {0xFF0080FF}},
      {k_8_8_8_8_A, {-1, 1, -0.5f, -7}, {0x81C07F81}, kNoSwap, "s"},
      {k_8_8_8_8_AS_16_16_16_16, ramp, {0xFFFF8000}, kNoSwap, "w"},
      {k_2_10_10_10, ramp, {0xC00803FF}},
      {k_2_10_10_10_AS_16_16_16_16, {1, 2, -3, 1}, {0x7FD00801}, kNoSwap, "si"},
      {k_8_8, ramp, {0xCCCC80FF}},
      {k_4_4_4_4, ramp, {0xCCCCF08F}},
      {k_10_11_11, {0, 0.5f, 1}, {0xFFE00000}},
      {k_10_11_11_AS_16_16_16_16, {1, 1, 1}, {0x00400801}, kNoSwap, "i"},
      {k_11_11_10, {1, 0, 0.5f}, {0x800003FF}},
      {k_11_11_10_AS_16_16_16_16, {1, 1, 1}, {0x00200401}, kNoSwap, "i"},
      {k_16, {0x1234}, {0xCCCC3412}, kSwapBytesIn16, "i"},
      {k_16_16, {3.4f, 112}, {0x00700003}, kNoSwap, "i"},
      {k_16_16_16_16, {-1, 0.5f, 0, 2}, {0x40008001, 0x7FFF0000}, kNoSwap, "s"},
      {k_16_FLOAT, {1, 2}, {0xCCCC3C00}},
      {k_16_16_FLOAT, {1, -2}, {0xC0003C00}},
      {k_16_16_16_16_FLOAT, ramp, {0x38003C00, 0x40000000}},
      {k_32_FLOAT, bytes, {0x44434241}, kSwapBytesIn32},
      {k_32_FLOAT, bytes, {0x43444142}, kSwapHalvesIn32},
      {k_32_32_FLOAT, bytes, {0x48474645, 0x44434241}, kSwapBytesIn64},
      {k_32_32_32_32_FLOAT,
       bytes,
       {0x504F4E4D, 0x4C4B4A49, 0x48474645, 0x44434241},
       kSwapBytesIn128},
      {k_32_32_32_32_FLOAT, bytes, {0x494A4B4C, 0x45464748, 0x41424344, 0x4D4E4F50}, kNoSwap, "w"},
      {k_32, bytes, {}}};
  for (uint32_t i = 0; i < cases.size(); ++i) {
    const auto has = [&](char option) {
      return cases[i].options.find(option) != std::string::npos;
    };
    // Each case owns four words, enough for the widest format, and a stream of a single element,
    // so the cases cannot touch one another.
    runner_.vertex_constants[8 + i] = StreamConstant(ExportStream{.base_address = 4 * i,
                                                                  .endianness = cases[i].endian,
                                                                  .format = cases[i].format,
                                                                  .is_signed = has('s'),
                                                                  .is_integer = has('i'),
                                                                  .red_blue_swap = has('w'),
                                                                  .index_count = 1});
    runner_.vertex_constants[128 + i] = cases[i].value;
  }
  DispatchTable(cases.size());
  for (uint32_t i = 0; i < cases.size(); ++i) {
    Words expected{kOld, kOld, kOld, kOld};
    std::ranges::copy(cases[i].words, expected.begin());
    EXPECT_EQ(At(4 * i), expected) << "case " << i;
  }
}

TEST_F(SpirvMemoryExport, SmallElementsShareWordsAndStayInsideTheStream) {
  // Starts at byte 1 and ends before byte 7. Invocations 0 to 5 store 0x10 to 0x15 there, the last
  // three fall outside, and the bytes at both ends keep the old pattern.
  runner_.vertex_constants[0] =
      StreamConstant(ExportStream{.index = 1, .format = k_8, .is_integer = 1, .index_count = 7});
  runner_.vertex_constants[2] = StreamConstant(ExportStream{
      .base_address = 4, .index = 1, .format = k_16, .is_integer = 1, .index_count = 6});
  runner_.vertex_constants[3] = {0x10, 0x20, 0x40};
  // Moves three elements on for each invocation. The first stores elements 1 and 3, the second
  // stores element 4, and its element 6 is cut off by the count. Elements 2 and 5 belong to eM1
  // and stay old.
  runner_.vertex_constants[4] = {0, 3, 0, 0};
  // eM1 is never filled, and the alloc ends the first export.
  Dispatch(R"(
      alloc export = 1
      mad eA, r0.x, c1, c0;  add eM0, r0.x, c3.x
      alloc export = 3
      mad eA, r0.x, c4, c2;  add eM0, r0.x, c3.y;  (p0) mov eM1, c3;  add eM2, r0.x, c3.z)",
           9);
  EXPECT_THAT(At(0), ElementsAre(0x121110CC, 0xCC151413, kOld, kOld));
  EXPECT_THAT(At(4), ElementsAre(0x0020CCCC, 0x0040CCCC, 0xCCCC0021, kOld));
}

TEST_F(SpirvMemoryExport, BadStreamsAndAddressesWriteNothing) {
  const ExportStream good{.format = k_32_FLOAT, .index_count = 1};
  auto* streams = &runner_.vertex_constants[8];
  for (uint32_t word = 0; word < 4; ++word) {
    streams[word] = StreamConstant(good);
    // Flips the sign of one component in each of the four streams, so each is malformed in a
    // different place.
    streams[word][word] = -streams[word][word];
  }
  // The first word after the 512 MiB of guest memory, as addresses here count words of four bytes.
  streams[4] = StreamConstant(
      ExportStream{.base_address = 1u << 27, .format = k_32_FLOAT, .index_count = 1});
  // A good stream among the bad ones, to show that the dispatch does export. Its value is never
  // set, so it stores 0, which is why the word is filled again before each pass.
  streams[5] =
      StreamConstant(ExportStream{.base_address = 8, .format = k_32_FLOAT, .index_count = 1});
  // In bytes: guest memory of 512 MiB takes four, two or one binding of these sizes, and the
  // bounds have to hold for each split.
  for (const uint32_t range : {1u << 27, 1u << 28, 1u << 29}) {
    runner_.config.features.max_storage_buffer_range = range;
    runner_.memory()[8] = kOld;
    DispatchTable(6);
    EXPECT_THAT(At(0), Each(kOld));
    EXPECT_EQ(runner_.memory()[8], 0u);
  }
}

TEST_F(SpirvMemoryExport, AVertexFetchReadsBackWhatLiesAcrossABinding) {
  // The last word before 384 MiB, a multiple of 128 MiB, so the two words of the element lie on
  // either side of that boundary. The second holds 0.5 and 100 as 0x3800 and 0x5640, each with its
  // bytes exchanged.
  constexpr uint32_t kAddress = (3u << 25) - 1;
  runner_.vertex_constants[8] = StreamConstant(ExportStream{.base_address = kAddress,
                                                            .endianness = kSwapBytesIn16,
                                                            .format = k_16_16_16_16_FLOAT,
                                                            .index_count = 1});
  runner_.vertex_constants[128] = {1, -2, 0.5f, 100};
  DispatchTable(1);
  EXPECT_EQ(runner_.memory()[kAddress + 1], 0x40560038u);
  // The fetch constant takes a byte address, four times the stream's word address.
  runner_.fetch_constants[0] = kAddress << 2;
  runner_.fetch_constants[1] = 1;
  EXPECT_EQ(runner_.Evaluate(
                "vfetch_full r1, r0.x, vc0, DataFormat=FMT_16_16_16_16_FLOAT; mov o0, r1")[0],
            runner_.vertex_constants[128]);
}

TEST_F(SpirvMemoryExport, RectanglesExportEachGuestVertex) {
  // Has room for nine elements, so the export missing from the second rectangle cannot be put down
  // to the end of the stream.
  runner_.vertex_constants[0] =
      StreamConstant(ExportStream{.format = k_16_16, .is_integer = 1, .index_count = 9});
  const test::SpirvModule module = test::TranslateVertexShader(
      runner_.config, "alloc export = 1; mad eA, r0.x, c1, c0; mov eM0, r0.x",
      Key{.host_vertex_shader_type = Type::kRectangleListAsQuads});
  // The second rectangle's first host vertex, which alone exports, is missing.
  runner_.CaptureVertices(module, std::array{0u, 5u, 6u, 7u});
  EXPECT_THAT(At(0), ElementsAre(0, 0x10001, 0x20002, kOld));
}

TEST_F(SpirvMemoryExport, PixelsExportOnceAndNotAfterAKill) {
  // Two host pixels now share a guest pixel, and only the second of each pair, 1 and 3, may
  // export. The floating-point scale stays at 1, so r0.x still counts host pixels and tells which
  // one wrote.
  runner_.config.draw_resolution_scale_x = 2;
  runner_.config.draw_resolution_scale_x_float = 1;
  runner_.pixel_constants[0] =
      StreamConstant(ExportStream{.format = k_16_16, .is_integer = 1, .index_count = 4});
  runner_.pixel_constants[2] = StreamConstant(
      ExportStream{.base_address = 4, .format = k_16_16, .is_integer = 1, .index_count = 4});
  // Kills pixel 3, as 3 > 2, between the two exports. Its first export is already made and stays,
  // while its second must not happen.
  runner_.pixel_constants[3] = {2, 2, 2, 2};
  // The list reads the feature before the loop changes it, so a device without it runs the first
  // variant twice.
  for (const bool demote : {false, runner_.config.features.demote_to_helper_invocation}) {
    std::ranges::fill(runner_.memory().first(8), kOld);
    runner_.config.features.demote_to_helper_invocation = demote;
    runner_.Shade(test::TranslatePixelShader(runner_.config, R"(
        alloc export = 1
        mad eA, r0.x, c1, c0;  mov eM0, r0.x;  kill_gt r1, r0.x, c3
        alloc export = 1
        mad eA, r0.x, c1, c2;  mov eM0, r0.x;  mov oC0, r0)",
                                             {.param_gen_enable = 1}),
                  {4, 1});
    EXPECT_THAT(At(0), ElementsAre(kOld, 0x10001, kOld, 0x30003)) << demote;
    EXPECT_THAT(At(4), ElementsAre(kOld, 0x10001, kOld, kOld)) << demote;
  }
}

}  // namespace
}  // namespace qor::graphics

// The render backend in the shader, against the device's own where that has the same feature.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "qor/graphics/guest/edram_formats.h"
#include "qor/graphics/guest/registers.h"
#include "tests/support/newer_driver.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::Float4;
using testing::ElementsAre;
using xenos::BlendFactor;
using xenos::BlendOp;
using xenos::CompareFunction;
using xenos::StencilOp;
using Format = xenos::ColorRenderTargetFormat;
using Pipeline = test::ShaderRunner::Pipeline;

// Counted in words of 32 bits. A tile holds 1280 of them, 80 across and 16 down, so depth starts
// at tile 128, above all the colour words that the tests expect.
constexpr uint32_t kDepthBase = 128 * 1280;
// Of pixel (0, 0), in the right half of the first depth tile.
constexpr uint32_t kDepthWord = kDepthBase + 40;

// Puts one equation in both the colour and the alpha half of the register. A test that needs the
// halves to differ builds the register itself.
uint32_t BlendWord(BlendFactor source, BlendOp op, BlendFactor destination) {
  return ToWord(reg::RB_BLENDCONTROL{source, op, destination, 0, source, op, destination});
}

// Each test sets the constants in system_, draws with a target that has no colour attachment and
// reads the words that the shader itself stored in edram_. Where the device has the same feature,
// an equal draw goes through its own blending or depth and stencil test and gives the expected
// values. Blend, depth and stencil state changes through the constants alone, so one pipeline
// serves many cases, while a change to runner_.config reaches only the pipelines built after it.
class SpirvInterlockNewerDriver : public testing::Test {
 protected:
  SpirvInterlockNewerDriver() {
    // Four tiles for a row of tiles: pixel (80, 16) is one tile across and one down, at 5120 +
    // 1280 = 6400. A target with 64 bits a pixel takes twice as much for a row.
    system_.edram_32bpp_tile_pitch_dwords_scaled = 5120;
    system_.edram_depth_base_dwords_scaled = kDepthBase;
    system_.edram_rt_blend_factors_ops.fill(spirv::kBlendWordDisabled);
    SetFormat(Format::k_8_8_8_8);
  }

  // All targets get the same format and clamp, so a test that wants another format in one of them
  // must set that entry after this call. The clamp holds the two lower bounds first, then the two
  // upper ones.
  void SetFormat(Format format, Float4 clamp = {0, 0, 1, 1}) {
    system_.edram_rt_format_flags.fill(xenos::AddPSIColorFormatFlags(format));
    system_.edram_rt_clamp.fill(clamp);
  }

  // Turns depth writes on too, so a test that wants them off must clear fsi_depth_write after this
  // call. Stencil has its own flag, which is left as it was.
  void EnableDepth(CompareFunction function) {
    system_.flags.fsi_depth_stencil = system_.flags.fsi_depth_write = 1;
    system_.flags.fsi_depth_function = function;
  }

  // No text stands for the depth-only shader.
  Pipeline Interlocked(const test::RenderTarget& target, std::string_view text,
                       test::PipelineInfo info = {}) {
    // A copy, so that the interlock is not switched on for DrawTwiceOnHost, which translates with
    // runner_.config itself. As it is taken at each call, the scale and features set there
    // beforehand are picked up.
    SpirvTranslatorConfig config = runner_.config;
    config.edram_fragment_shader_interlock = true;
    info.vertex = runner_.CoveringQuad();
    info.fragment = text.empty()
                        ? test::TranslateDepthOnlyShader(config)
                        : test::TranslatePixelShader(config, text, {.param_gen_enable = 1});
    return runner_.CreatePipeline(target, info);
  }

  // Covers every pixel twice in one draw.
  void DrawTwice(const Pipeline& pipeline) {
    // Two strips of four vertices, joined by the repeated 3 and 0, which make triangles without
    // area. The second strip starts at the seventh index, after an even number, so its triangles
    // face the same way as the first ones. With both layers in one draw, the second has to see
    // what the first stored without a barrier between them.
    runner_.DrawIndexed(pipeline, std::array{0u, 1u, 2u, 3u, 3u, 0u, 0u, 1u, 2u, 3u});
  }

  // Takes the blend, depth and stencil state from info and replaces its shaders. The geometry, the
  // indices and pixel constant 0 are those of the interlocked draw, so a difference in the result
  // comes from the render backend.
  void DrawTwiceOnHost(const test::RenderTarget& target, test::PipelineInfo info) {
    info.vertex = runner_.CoveringQuad();
    info.fragment = test::TranslatePixelShader(runner_.config, "mov oC0, c0");
    DrawTwice(runner_.CreatePipeline(target, info));
  }

  // The words that are not zero, which are then cleared.
  std::map<uint32_t, uint32_t> TakeWrittenWords() {
    // A write of zero looks like no write, so tests using this pick colours and depths that pack
    // to other values. Words that a test stored itself are listed too. Comparing the whole map
    // also catches stray writes anywhere in the EDRAM, and the clearing lets the next draw start
    // from zeros.
    std::map<uint32_t, uint32_t> words;
    for (uint32_t i = 0; i < edram_.size(); ++i) {
      if (edram_[i] != 0) words[i] = std::exchange(edram_[i], 0);
    }
    return words;
  }

  // Must stay first: the members below are initialised from it, in the order of declaration.
  test::ShaderRunner runner_;
  YuSystemConstants& system_ = runner_.system;
  std::span<uint32_t> edram_ = runner_.edram();
  const test::RenderTarget pixel_{runner_.device(), {.colors = {}}};
};

// Each case starts both sides from the same colour and blends two layers, so the second layer
// reads back what the first one stored. The device's target has 16 bits a channel, to be a finer
// reference than the 8 bits under test.
TEST_F(SpirvInterlockNewerDriver, BlendsLikeTheDevice) {
  if (!test::RunHereOnTheNewerDriver()) return;
  using enum BlendFactor;
  const std::pair<BlendFactor, VkBlendFactor> factors[] = {
      {kZero, VK_BLEND_FACTOR_ZERO},
      {kOne, VK_BLEND_FACTOR_ONE},
      {kSrcColor, VK_BLEND_FACTOR_SRC_COLOR},
      {kOneMinusSrcColor, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR},
      {kSrcAlpha, VK_BLEND_FACTOR_SRC_ALPHA},
      {kOneMinusSrcAlpha, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
      {kDstColor, VK_BLEND_FACTOR_DST_COLOR},
      {kOneMinusDstColor, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR},
      {kDstAlpha, VK_BLEND_FACTOR_DST_ALPHA},
      {kOneMinusDstAlpha, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA},
      {kConstantColor, VK_BLEND_FACTOR_CONSTANT_COLOR},
      {kOneMinusConstantColor, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR},
      {kConstantAlpha, VK_BLEND_FACTOR_CONSTANT_ALPHA},
      {kOneMinusConstantAlpha, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA}};
  const std::pair<BlendOp, VkBlendOp> ops[] = {
      {BlendOp::kAdd, VK_BLEND_OP_ADD},
      {BlendOp::kSubtract, VK_BLEND_OP_SUBTRACT},
      {BlendOp::kRevSubtract, VK_BLEND_OP_REVERSE_SUBTRACT},
      {BlendOp::kMin, VK_BLEND_OP_MIN},
      {BlendOp::kMax, VK_BLEND_OP_MAX}};
  // Blue lies above 1, so it also checks that the source is clamped before it enters the equation,
  // as the device does for a normalized target.
  runner_.pixel_constants[0] = {0.4f, 0.2f, 1.5f, 0.2f};
  system_.edram_blend_constant = {0.8f, 0.4f, 0.2f, 0.6f};
  const Pipeline interlocked = Interlocked(pixel_, "mov oC0, c0");
  const test::RenderTarget host(runner_.device(), {.colors = {VK_FORMAT_R16G16B16A16_UNORM}});

  for (uint32_t i = 0; i < 24; ++i) {
    // The first 14 cases only add, and take each factor once as source and once as destination:
    // case 0 pairs kZero with kOneMinusSrcAlpha, five places on. The last ten go through the five
    // operations twice, with the alpha operation one step ahead of the colour one.
    const auto [source, host_source] = factors[i % 14];
    const auto [destination, host_destination] = factors[(i + 5) % 14];
    const auto [op, host_op] = ops[i < 14 ? 0 : i % 5];
    const auto [alpha_op, host_alpha_op] = ops[i < 14 ? 0 : (i + 1) % 5];
    // Cases 5, 11, 17 and 23 write only green and alpha, which are bits 1 and 3.
    const uint32_t write_mask = i % 6 == 5 ? 0b1010 : 0b1111;
    host.Clear({0.2f, 0.6f, 0.4f, 0.4f});
    DrawTwiceOnHost(host, {.blend = {true, host_source, host_destination, host_op, host_destination,
                                     host_source, host_alpha_op, write_mask},
                           .blend_constant = system_.edram_blend_constant});

    // The clear colour in 8 bits with red lowest: 0.2, 0.6, 0.4 and 0.4 times 255 are 0x33, 0x99,
    // 0x66 and 0x66. It is stored anew for each case because the draw overwrites it.
    edram_[0] = 0x66669933;
    // Alpha gets the two factors the other way round, as in the device's state above, so that a
    // mix-up of the two halves can show.
    system_.edram_rt_blend_factors_ops[0] =
        ToWord(reg::RB_BLENDCONTROL{source, op, destination, 0, destination, alpha_op, source});
    // The opposite sense of a write mask: set bits are preserved. 0x00FF00FF keeps red and blue,
    // which 0b1010 leaves out.
    system_.edram_rt_keep_mask[0] = {write_mask == 0b1111 ? 0u : 0x00FF00FFu, UINT32_MAX};
    DrawTwice(interlocked);
    const auto expected = host.ReadColor<std::array<uint16_t, 4>>()[0];
    for (uint32_t channel = 0; channel < 4; ++channel) {
      // 65535 / 255 = 257 brings the device's value to the 8-bit scale. One step of difference is
      // allowed, since the shader's side is rounded to 8 bits between the layers as well as at the
      // end.
      EXPECT_NEAR(edram_[0] >> (8 * channel) & 0xFF, expected[channel] / 257.0, 1.0)
          << "case " << i << ", channel " << channel;
    }
  }
}

TEST_F(SpirvInterlockNewerDriver, TestsDepthAndStencilLikeTheDevice) {
  if (!test::RunHereOnTheNewerDriver()) return;
  // The three pixels lie before, at and behind the stored depth of 0.5.
  runner_.vertex_constants[255] = {0.125f, 0.75f};
  runner_.pixel_constants[0] = {1, 1, 1, 1};
  system_.flags.fsi_stencil = system_.flags.depth_float24 = 1;
  const test::RenderTarget row(runner_.device(), {.extent = {3, 1}, .colors = {}});
  const test::RenderTarget host(runner_.device(), {.extent = {3, 1}, .has_depth_stencil = true});
  // Early with and without deferred writes, and late.
  const Pipeline early = Interlocked(row, "mov oC0, c0");
  const Pipeline late = Interlocked(row, "");

  for (uint32_t i = 0; i < 32; ++i) {
    // The same number is cast to the guest's and to Vulkan's enumeration, which works only while
    // both count alike; the stencil functions and operations rely on this too. Adding i / 8 gives
    // each depth function other stencil operations in each block of eight: function 0 comes up in
    // cases 0, 15, 22 and 29.
    const uint32_t depth_function = (i + i / 8) % 8;
    const uint32_t stencil_function = i < 16 ? 7 : i % 8;
    // For stencil failure, for a pass and for depth failure, in that order. The offsets make the
    // three differ in each case, so that taking the wrong one can show.
    const std::array ops{(i + 2) % 8, i % 8, (i + 5) % 8};
    // 0xFF and 0x00 are the ends where clamping and wrapping steps part. Under the read mask of
    // 0xF0, 0x8F equals the reference 0x85, as both give 0x80, while 0x71 gives 0x70 and differs.
    const uint32_t stencil = std::array{0xFFu, 0x00u, 0x8Fu, 0x71u}[i / 8];
    const uint32_t write_mask = i < 16 ? 0xFF : 0x3F;
    const VkStencilOpState face{VkStencilOp(ops[0]),
                                VkStencilOp(ops[1]),
                                VkStencilOp(ops[2]),
                                VkCompareOp(stencil_function),
                                0xF0,
                                write_mask,
                                0x85};
    host.Clear({}, 0.5f, stencil);
    DrawTwiceOnHost(host, {.depth_stencil = {.depthTestEnable = true,
                                             .depthWriteEnable = i % 3 != 0,
                                             .depthCompareOp = VkCompareOp(depth_function),
                                             .stencilTestEnable = true,
                                             .front = face}});
    const std::vector<float> depths = host.ReadDepth();
    const std::vector<uint8_t> stencils = host.ReadStencil();
    const std::vector<Float4> colors = host.ReadColor();

    EnableDepth(CompareFunction{depth_function});
    // Has to follow EnableDepth, which has just set this flag.
    system_.flags.fsi_depth_write = i % 3 != 0;
    system_.flags.fsi_depth_stencil_early = i % 2;
    system_.edram_stencil_front = EdramStencil{0x85,
                                               0xF0,
                                               write_mask,
                                               0,
                                               CompareFunction{stencil_function},
                                               StencilOp{ops[0]},
                                               StencilOp{ops[1]},
                                               StencilOp{ops[2]}};
    for (const Pipeline* pipeline : {&early, &late}) {
      // Stored again for each pipeline, as the previous one has changed the words. 0xE00000 in the
      // upper 24 bits is 0.5 in the floating-point depth format, and the stencil value fills the
      // low byte.
      std::fill_n(&edram_[kDepthWord], 3, 0xE0000000 | stencil);
      std::fill_n(&edram_[0], 3, 0);
      DrawTwice(*pipeline);
      for (uint32_t x = 0; x < 3; ++x) {
        SCOPED_TRACE(fmt::format("case {}, pixel {}, late {}", i, x, pipeline == &late));
        // The final depth is 0.25, 0.5 or 0.75, depending on which write came last. Four times
        // that, rounded, is a whole key of 1 to 3 whatever the precision of the device's depth.
        const std::map<long, uint32_t> codes{{1, 0xD00000}, {2, 0xE00000}, {3, 0xE80000}};
        EXPECT_EQ(edram_[kDepthWord + x], codes.at(std::lround(depths[x] * 4)) << 8 | stencils[x]);
        // Colour has to appear just where at least one layer passed on the device. The depth-only
        // shader of the late pipeline writes none.
        EXPECT_EQ(edram_[x] != 0, pipeline == &early && colors[x][0] != 0);
      }
    }
  }
}

TEST_F(SpirvInterlockNewerDriver, PacksAndUnpacksEveryFormat) {
  if (!test::RunHereOnTheNewerDriver()) return;
  using enum Format;
  using Sample = std::array<uint32_t, 2>;
  struct Case {
    Format format;
    Float4 color;
    Sample packed;
    // After adding the colour to itself, when the format's range is the clamp.
    Sample doubled;
    // The largest magnitude. With 1 the lower clamp is 0, while another value clamps to both
    // signs: 32 stands for -32 to 32.
    float range = 1;
  };
  constexpr uint32_t kOld = 0xCCCCCCCC;
  // In k_8_8_8_8, 0.25 * 255 = 63.75 rounds to 0x40, 1.5 clamps to 0xFF, NaN becomes 0 and 0.2
  // gives 0x33. The gamma format adds linear values, so doubling takes red from 0x8C to 0xCC,
  // where adding the codes would run past 0xFF; its alpha has no curve and goes from 0x33 to 0x66.
  // Half floats hold infinity as 0x7BFF, their largest finite value.
  const Case cases[] = {
      {k_8_8_8_8, {0.25f, 1.5f, NAN, 0.2f}, {0x3300FF40, kOld}, {0x6600FF80, kOld}},
      {k_8_8_8_8_GAMMA, {0.3f, 0, 1, 0.2f}, {0x33FF008C, kOld}, {0x66FF00CC, kOld}},
      {k_2_10_10_10, {0.25f, 0, 1, 0.3f}, {0x7FF00100, kOld}, {0xBFF00200, kOld}},
      {k_2_10_10_10_AS_10_10_10_10, {0, 0.25f, 0, 0.5f}, {0x80040000, kOld}, {0xC0080000, kOld}},
      {k_2_10_10_10_FLOAT, {1, 0.125f, 20, 0.3f}, {0x7A010180, kOld}, {0xBFF20200, kOld}},
      {k_2_10_10_10_FLOAT_AS_16_16_16_16, {0.5f, -1}, {0x00000100, kOld}, {0x00000180, kOld}},
      {k_16_16, {1, -5}, {0xEC000400, kOld}, {0xD8000800, kOld}, 32},
      {k_16_16_16_16, {100, -100, NAN, -1}, {0x80017FFF, 0xFC000000}, {0x80017FFF, 0xF8000000}, 32},
      {k_16_16_FLOAT, {1, INFINITY}, {0x7BFF3C00, kOld}, {0x7BFF4000, kOld}},
      {k_16_16_16_16_FLOAT, {NAN, -2, 0.5f, 4}, {0xC0000000, 0x44003800}, {0xC4000000, 0x48003C00}},
      {k_32_FLOAT, {-100, 7}, {0xC2C80000, kOld}, {0xC3480000, kOld}},
      {k_32_32_FLOAT, {1, 1e30f}, {0x3F800000, 0x7149F2CA}, {0x40000000, 0x71C9F2CA}}};
  const Pipeline pipeline = Interlocked(pixel_, "mov oC0, c0");
  const auto draw = [&](uint32_t blend_word) {
    system_.edram_rt_blend_factors_ops[0] = blend_word;
    runner_.Draw(pipeline, 4);
    return Sample{edram_[0], edram_[1]};
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(static_cast<int>(row.format));
    const float lowest = row.range == 1 ? 0 : -row.range;
    SetFormat(row.format, {lowest, lowest, row.range, row.range});
    runner_.pixel_constants[0] = row.color;
    // Set once for both draws: the second blends with what the first stored, which tests the
    // unpacking. In k_16_16 a 1 is stored as 0x0400, read back as about 1 and added to 1, which
    // gives 0x0800. The second word must keep the old pattern in formats of 32 bits.
    edram_[0] = edram_[1] = kOld;
    EXPECT_EQ(draw(spirv::kBlendWordDisabled), row.packed);
    EXPECT_EQ(draw(BlendWord(BlendFactor::kOne, BlendOp::kAdd, BlendFactor::kOne)), row.doubled);
  }

  // The saturating factor is a minimum for alpha too, and kept bits survive without blending.
  SetFormat(k_8_8_8_8);
  runner_.pixel_constants[0] = {1, 0.5f, 0, 0.8f};
  // The stored alpha is 0x99 / 255 = 0.6, so the factor is min(0.8, 1 - 0.6) = 0.4. Red becomes
  // 0.4 or 0x66, green 0.2 or 0x33, and alpha 0.8 * 0.4 = 0.32 or 0x52.
  edram_[0] = 0x99000000;
  EXPECT_EQ(draw(BlendWord(BlendFactor::kSrcAlphaSaturate, BlendOp::kAdd, BlendFactor::kZero))[0],
            0x52003366u);
  // Keeps red and alpha from the draw before, 0x66 and 0x52. Green is replaced by 0.5, which is
  // 0x80, and blue by 0.
  system_.edram_rt_keep_mask[0] = {0xFF0000FF, UINT32_MAX};
  EXPECT_EQ(draw(spirv::kBlendWordDisabled)[0], 0x52008066u);
  // A target whose every bit is kept stays as it is, blending or not.
  system_.edram_rt_keep_mask[0] = {UINT32_MAX, UINT32_MAX};
  EXPECT_EQ(draw(BlendWord(BlendFactor::kOne, BlendOp::kAdd, BlendFactor::kOne))[0], 0x52008066u);
  EXPECT_EQ(draw(spirv::kBlendWordDisabled)[0], 0x52008066u);
}

TEST_F(SpirvInterlockNewerDriver, SamplesLieWhereTheTilesPutThem) {
  if (!test::RunHereOnTheNewerDriver()) return;
  // Writes the pixel in constant 1 only.
  constexpr std::string_view kOnePixel = "kill_ne r1, r0.xy, c1.xy; mov oC0, c0; mov oC3, c0";
  runner_.pixel_constants[0] = {1, 1, 1, 1};
  runner_.vertex_constants[255] = {0.5f};
  EnableDepth(CompareFunction::kAlways);
  // With two words a pixel, this target checks the wide layout in the same draw: its tiles are
  // only 40 pixels across.
  system_.edram_rt_format_flags[3] = xenos::AddPSIColorFormatFlags(Format::k_16_16_16_16);
  constexpr uint32_t kWideBase = 64 * 1280;
  system_.edram_rt_base_dwords_scaled[3] = kWideBase;
  const auto expect = [&](const Pipeline& pipeline, float x, float y, uint32_t narrow,
                          uint32_t wide, uint32_t depth) {
    runner_.pixel_constants[1] = {x, y};
    runner_.Draw(pipeline, 4);
    // White fills all four bytes of the narrow target. A 1 in a range of 32 is 0x0400 in each half
    // of the wide one, and a depth of 0.5 is 0x800000 above a stencil of 0.
    EXPECT_EQ(TakeWrittenWords(), (std::map<uint32_t, uint32_t>{{narrow, 0xFFFFFFFF},
                                                                {kWideBase + wide, 0x04000400},
                                                                {kWideBase + wide + 1, 0x04000400},
                                                                {kDepthBase + depth, 0x80000000}}))
        << x << ", " << y;
  };

  const test::RenderTarget single(runner_.device(), {.extent = {96, 20}, .colors = {}});
  const Pipeline pipeline = Interlocked(single, kOnePixel);
  // After x and y come the word offsets for the narrow, wide and depth targets. Depth swaps the
  // two halves of a tile: x = 39 lies at 79, and x = 40 in row 1 at 80 + 0. For the wide target x
  // = 40 opens the next tile, so row 1 there is at 1280 + 80 = 1360.
  expect(pipeline, 39, 0, 39, 78, 79);
  expect(pipeline, 40, 1, 120, 1360, 80);
  expect(pipeline, 80, 16, 6400, 12800, 6440);
  // Ten words before the end of the 2048 tiles, so pixel 20 runs past the end and wraps to word
  // 10. The other two targets have their own bases and do not move.
  system_.edram_rt_base_dwords_scaled[0] = 2048 * 1280 - 10;
  expect(pipeline, 20, 0, 10, 40, 60);
  system_.edram_rt_base_dwords_scaled[0] = 0;

  const test::RenderTarget four(
      runner_.device(), {.extent = {4, 10}, .samples = VK_SAMPLE_COUNT_4_BIT, .colors = {}});
  const Pipeline host_sample_1 = Interlocked(four, kOnePixel, {.sample_mask = 0b0010});
  const Pipeline host_sample_3 = Interlocked(four, kOnePixel, {.sample_mask = 0b1000});
  system_.flags.msaa_samples = xenos::MsaaSamples::k4X;
  // Four samples make each pixel two words wide and two rows high, so pixel (1, 1) starts at 2 *
  // 80 + 2 = 162. Host sample 1 is its upper right one, at 163, and host sample 3 the lower right
  // one, a row further at 243.
  expect(host_sample_1, 1, 1, 163, 166, 203);
  expect(host_sample_3, 1, 1, 243, 246, 283);
  system_.flags.msaa_samples = xenos::MsaaSamples::k2X;
  // Two samples lie one above the other. Host sample 3 stands for the lower one, so pixel (0, 8)
  // is in row 17: one row of tiles down and one row into it, at 5120 + 80 = 5200.
  expect(host_sample_3, 0, 8, 5200, 10320, 5240);

  system_.flags.msaa_samples = xenos::MsaaSamples::k1X;
  // Set before Interlocked translates the shader. Tiles are now 160 words across: pixel (81, 1) is
  // at 160 + 81 = 241, and its depth, 80 columns on and wrapped, at 160 + 1. The wide target puts
  // it in the second tile, at 2560 + 160 + 2 = 2722.
  runner_.config.draw_resolution_scale_x = 2;
  expect(Interlocked(single, kOnePixel), 81, 1, 241, 2722, 161);
}

TEST_F(SpirvInterlockNewerDriver, BlendsOnlyTheCoveredSamples) {
  if (!test::RunHereOnTheNewerDriver()) return;
  const test::RenderTarget four(runner_.device(),
                                {.extent = {1, 1}, .samples = VK_SAMPLE_COUNT_4_BIT, .colors = {}});
  // Host samples 0 and 1 are guest samples 0 and 2, at words 0 and 1; samples 1 and 3 lie a row
  // below.
  const Pipeline pipeline = Interlocked(four, "mov oC0, c0", {.sample_mask = 0b0011});
  system_.flags.msaa_samples = xenos::MsaaSamples::k4X;
  system_.edram_rt_blend_factors_ops[0] =
      BlendWord(BlendFactor::kOne, BlendOp::kAdd, BlendFactor::kOne);
  runner_.pixel_constants[0] = {0.25f, 0.25f, 0.25f, 0.25f};
  // All four samples start alike. The two outside the mask must come back as 0x40 in each channel,
  // where blending would have made 0x80.
  for (const uint32_t word : {0u, 1u, 80u, 81u}) edram_[word] = 0x40404040;
  runner_.Draw(pipeline, 4);
  EXPECT_EQ(TakeWrittenWords(),
            (std::map<uint32_t, uint32_t>{
                {0, 0x80808080}, {1, 0x80808080}, {80, 0x40404040}, {81, 0x40404040}}));
}

TEST_F(SpirvInterlockNewerDriver, AlphaToCoverageCancelsTheDeferredWritesOfItsSamples) {
  if (!test::RunHereOnTheNewerDriver()) return;
  const test::RenderTarget four(runner_.device(),
                                {.extent = {1, 1}, .samples = VK_SAMPLE_COUNT_4_BIT, .colors = {}});
  // Host samples 1 and 2 are guest samples 2 and 1; an alpha of 0.3 covers guest sample 1 only.
  const Pipeline pipeline = Interlocked(four, "mov oC0, c0", {.sample_mask = 0b0110});
  // 0.3 * 255 = 76.5 rounds to the 0x4D expected in the top byte. Guest sample 2, at word 1, is in
  // the sample mask but loses its coverage to alpha, so neither its colour nor its depth may
  // appear.
  runner_.pixel_constants[0] = {1, 1, 1, 0.3f};
  runner_.vertex_constants[255] = {0.5f};
  EnableDepth(CompareFunction::kAlways);
  system_.flags.msaa_samples = xenos::MsaaSamples::k4X;
  system_.alpha_to_mask = spirv::kAlphaToMaskEnabled;
  runner_.Draw(pipeline, 4);
  EXPECT_EQ(TakeWrittenWords(),
            (std::map<uint32_t, uint32_t>{{80, 0x4DFFFFFF}, {kDepthWord + 80, 0x80000000}}));
}

TEST_F(SpirvInterlockNewerDriver, DiscardsCancelDeferredDepthWrites) {
  if (!test::RunHereOnTheNewerDriver()) return;
  // Pixel 0 is killed, 1 fails the alpha test, 2 gets no coverage, 3 writes no colour, 4 is whole.
  constexpr std::string_view kShader = R"(
      maxas r1._, r0.xx;  mov r2, c[0+a0];  kills_gt r1.x, r2.x;  setp_gt r1.x, r2.y
      (!p0) mov oC0, r2)";
  // Indexed by the pixel's x. A positive x kills, a positive y skips the colour output, and w is
  // the alpha. Each of the first three pixels passes the checks other than its own: pixel 0 has an
  // alpha of 1, and pixel 1 has 2, which fails only against the reference of 1.5.
  runner_.pixel_constants = {{{1, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 0.5f}, {0, 1}, {0, 0, 0, 1}}};
  runner_.vertex_constants[255] = {0.25f};
  // The EDRAM starts at 0, so a depth of 0.25 passes in each pixel and only a discard can keep it
  // from being stored.
  EnableDepth(CompareFunction::kGreater);
  system_.flags.alpha_test_function = CompareFunction::kLess;
  system_.alpha_test_reference = 1.5f;
  system_.alpha_to_mask = spirv::kAlphaToMaskEnabled;
  const test::RenderTarget row(runner_.device(), {.extent = {5, 1}, .colors = {}});
  for (const bool demote : {false, true}) {
    runner_.config.features.demote_to_helper_invocation = demote;
    for (const bool is_late : {false, true}) {
      // The same depth as the quad's own, so that both variants share the expected words, with
      // 0.25 stored as 0x400000.
      runner_.pixel_constants[8] = {0.25f};
      runner_.Draw(Interlocked(row, std::string(kShader) + (is_late ? "; mov oDepth.x, c8" : "")),
                   4);
      EXPECT_EQ(TakeWrittenWords(),
                (std::map<uint32_t, uint32_t>{
                    {4, 0xFF000000}, {kDepthWord + 3, 0x40000000}, {kDepthWord + 4, 0x40000000}}))
          << "demote " << demote << ", late " << is_late;
    }
  }
}

TEST_F(SpirvInterlockNewerDriver, SampleDepthsFollowSlopeAndPolygonOffset) {
  if (!test::RunHereOnTheNewerDriver()) return;
  // 0.375 at the first pixel's centre, rising by 1/8 to the right and falling by 1/16 downwards.
  runner_.vertex_constants[255] = {0.34375f, 0.25f, -0.125f};
  EnableDepth(CompareFunction::kAlways);
  system_.flags.msaa_samples = xenos::MsaaSamples::k4X;
  // Far too large on purpose: the quad is back-facing under the front face given to the pipeline,
  // and this scale would spoil the result if it were used.
  system_.edram_poly_offset_front_scale = 9;
  system_.edram_poly_offset_back_scale = 0.5f;
  // In 256ths, the centre's depth of 96 gains 0.5 times the steeper slope of 32, which is 16, and
  // this offset of 16. That makes the 128 from which the sample depths start.
  system_.edram_poly_offset_back_offset = 0.0625f;
  const test::RenderTarget four(runner_.device(),
                                {.extent = {2, 2}, .samples = VK_SAMPLE_COUNT_4_BIT, .colors = {}});
  runner_.Draw(Interlocked(four, "", {.front_face = VK_FRONT_FACE_COUNTER_CLOCKWISE}), 4);
  const auto depth_in_256ths = [&](uint32_t offset) {
    return std::lround(edram_[kDepthWord + offset] / 0x1p24);
  };
  // In guest order 0 to 3, which are host samples 0, 2, 1 and 3. A step of one pixel adds 32 to
  // the right and takes 16 away downwards. Host sample 0 lies 1/8 left of the centre and 3/8 above
  // it, which gives -4 + 6.
  EXPECT_THAT((std::array{depth_in_256ths(0), depth_in_256ths(80), depth_in_256ths(1),
                          depth_in_256ths(81)}),
              ElementsAre(128 - 4 + 6, 128 - 12 - 2, 128 + 12 + 2, 128 + 4 - 6));
}

}  // namespace
}  // namespace qor::graphics

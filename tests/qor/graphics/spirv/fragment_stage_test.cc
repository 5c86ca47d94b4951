// Pixel shaders on host render targets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <spirv_cross/spirv_cross.hpp>

#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::Float4;
using testing::ElementsAre;
using xenos::CompareFunction;
using Key = SpirvModification::Pixel;
using Mode = SpirvModification::DepthStencilMode;

// Pixel x gets constant x.
constexpr std::string_view kTableShader = "maxas r1._, r0.xx; mov oC0, c[0+a0]";

// Draws translated pixel shaders over a quad that covers the target, and reads the pixels back.
// The system and pixel constants are read at each draw, while the config and the key are fixed
// when Translate runs.
class SpirvFragmentStage : public testing::Test {
 protected:
  // The default key puts the pixel's position in r0, which kTableShader needs. A test that passes
  // its own key has to ask for it again.
  test::SpirvModule Translate(std::string_view text, Key key = {.param_gen_enable = 1}) {
    return test::TranslatePixelShader(runner_.config, text, key);
  }

  // Replaces whatever vertex shader `info` had and clears first, so pixels that the shader
  // discards read back as 0.
  void Draw(const test::RenderTarget& target, test::PipelineInfo info) {
    info.vertex = runner_.CoveringQuad();
    target.Clear();
    runner_.Draw(runner_.CreatePipeline(target, info), 4);
  }

  // A 1 for each pixel of a row whose red is not zero.
  static std::string Drawn(const std::vector<Float4>& pixels) {
    // NaN differs from 0, so it counts as drawn.
    std::string marks;
    for (const Float4& pixel : pixels) marks += pixel[0] != 0 ? '1' : '0';
    return marks;
  }

  test::ShaderRunner runner_;
  // These refer into `runner_` and so have to be declared after it.
  YuSystemConstants& system_ = runner_.system;
  test::ShaderRunner::FloatConstants& constants_ = runner_.pixel_constants;
};

TEST_F(SpirvFragmentStage, ParametersTellPositionAndFacing) {
  const test::RenderTarget target(runner_.device(), {.extent = {12, 2}});
  // Translates anew on each call, so changes to the config take effect too. The position goes to
  // r1, and the pixel read is the eleventh of the second row.
  const auto pixel_10_1 = [&](Key key, VkFrontFace front_face = VK_FRONT_FACE_CLOCKWISE) {
    key.param_gen_enable = key.param_gen_interpolator = 1;
    Draw(target, {.fragment = Translate("mov oC0, r1", key), .front_face = front_face});
    return target.ReadColor()[12 + 10];
  };
  EXPECT_EQ(pixel_10_1({}, VK_FRONT_FACE_COUNTER_CLOCKWISE), (Float4{10, 1}));
  system_.flags.primitive_polygonal = 1;
  // For polygons the sign of x tells the facing. With the front face turned round the quad shows
  // its back, so 10 becomes -10; before the flag was set, facing had no effect.
  EXPECT_EQ(pixel_10_1({}, VK_FRONT_FACE_COUNTER_CLOCKWISE), (Float4{-10, 1}));
  EXPECT_EQ(pixel_10_1({.param_gen_texel_centre = 1}), (Float4{9.5f, 0.5f}));
  // The sign of z marks lines. Its value is 0, and -0 equals 0, so the sign bit has to be tested.
  EXPECT_FALSE(std::signbit(pixel_10_1({})[2]));
  system_.flags.primitive_line = 1;
  EXPECT_TRUE(std::signbit(pixel_10_1({})[2]));
  runner_.config.draw_resolution_scale_x_float = 4;
  // Positions are given in guest pixels: host pixel 10 at four times the width is 2.5.
  EXPECT_EQ(pixel_10_1({})[0], 2.5f);
}

TEST_F(SpirvFragmentStage, APointsQuadDeliversItsCoordinates) {
  runner_.vertex_constants[0] = {0.5f, 0, 0, 1};
  // Half the quad's size is the diameter times the radius factor: 2 * 0.25 = 0.5 across and 4 *
  // 0.25 = 1 down. Around x = 0.5 that covers 0 to 1, the right half of the target, over its full
  // height.
  system_.point_constant_diameter = {2, 4};
  system_.point_screen_diameter_to_ndc_radius = {0.25f, 0.25f};
  const SpirvModification::Vertex as_quad{
      .output_point_parameters = 1,
      .host_vertex_shader_type = Shader::HostVertexShaderType::kPointListAsQuads};
  const test::RenderTarget target(runner_.device(), {.extent = {4, 4}});
  runner_.Draw(
      runner_.CreatePipeline(
          target,
          {.vertex = test::TranslateVertexShader(runner_.config, "mov oPos, c0", as_quad),
           .fragment = Translate("mov oC0, r0", {.param_gen_enable = 1, .param_gen_point = 1})}),
      4);
  const std::vector<Float4> pixels = target.ReadColor();
  EXPECT_EQ(Drawn(pixels), "0011001100110011");
  // A negative y marks a point. The pixel's centre is at (3.5, 1.5), and the quad starts at column
  // 2 and is 2 wide and 4 high, so its coordinates are 1.5 / 2 = 0.75 and 1.5 / 4 = 0.375.
  EXPECT_EQ(pixels[4 + 3], (Float4{3, -1, 0.75f, 0.375f}));
}

TEST_F(SpirvFragmentStage, InterpolatorsFillTheirRegisters) {
  // Bit 3 fills r3 and nothing fills r2, which has to be 0 for the sum to be r3 alone.
  EXPECT_EQ(runner_.Shade(Translate("add oC0, r2, r3", {.interpolator_mask = 0b1000}))[0],
            (Float4{0.5f, 0.5f}));
}

TEST_F(SpirvFragmentStage, AlphaTestsUseTheUnbiasedAlpha) {
  constants_ = {{{1, 0, 0, 0.25f}, {1, 0, 0, 0.5f}, {1, 0, 0, 0.75f}, {1, 0, 0, NAN}}};
  system_.alpha_test_reference = 0.5f;
  // Were the bias applied before the test, 0.25 would become 2 and pass as greater than 0.5.
  system_.color_exp_bias[0] = 8;
  const test::RenderTarget target(runner_.device(), {.extent = {4, 1}});
  const auto pipeline = runner_.CreatePipeline(
      target, {.vertex = runner_.CoveringQuad(), .fragment = Translate(kTableShader)});
  // One digit for each pixel, in order of alpha: below, equal to and above the reference, then
  // NaN. NaN passes just "not equal" and "always".
  const std::array expected{"0000", "1000", "0100", "1100", "0010", "1011", "0110", "1111"};
  for (uint32_t function = 0; function < expected.size(); ++function) {
    // The function is a system constant, so one pipeline serves all eight.
    system_.flags.alpha_test_function = CompareFunction{function};
    target.Clear();
    runner_.Draw(pipeline, 4);
    EXPECT_EQ(Drawn(target.ReadColor()), expected[function]) << function;
  }

  // With the early hint the shader leaves the alpha test out, so even "never" draws every pixel.
  system_.flags.alpha_test_function = CompareFunction::kNever;
  const Key early{.param_gen_enable = 1, .depth_stencil_mode = Mode::kEarlyHint};
  EXPECT_EQ(Drawn(runner_.Shade(Translate(kTableShader, early), {4, 1})), "1111");
}

// As when a pass writes depth alone, the alpha test deciding which pixels.
TEST_F(SpirvFragmentStage, TargetsWithoutAnAttachmentHaveNoOutputAndStillTestAlpha) {
  const auto output_locations = [](const test::SpirvModule& module) {
    const spirv_cross::Compiler reflection(module.words);
    std::vector<uint32_t> locations;
    for (const auto& output : reflection.get_shader_resources().stage_outputs) {
      locations.push_back(reflection.get_decoration(output.id, spv::DecorationLocation));
    }
    // Reflection need not list the outputs by location.
    std::ranges::sort(locations);
    return locations;
  };
  const std::string_view four = "mov oC0, c0; mov oC1, c0; mov oC2, c0; mov oC3, c0";
  EXPECT_THAT(output_locations(Translate(four)), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(output_locations(Translate(four, {.unattached_color_targets = 0b1010})),
              ElementsAre(0, 2));

  constants_ = {{{1, 0, 0, 0.25f}, {1, 0, 0, 0.5f}, {1, 0, 0, 0.75f}, {1, 0, 0, NAN}}};
  system_.alpha_test_reference = 0.5f;
  system_.flags.alpha_test_function = CompareFunction::kGreater;
  // Vertex constant 255 gives the covering quad its depth.
  runner_.vertex_constants[255] = {0.25f};
  const test::RenderTarget target(runner_.device(),
                                  {.extent = {4, 1}, .colors = {}, .has_depth_stencil = true});
  const test::SpirvModule shader =
      Translate(std::string(kTableShader) + "; mov oC1, c0",
                {.param_gen_enable = 1, .unattached_color_targets = 0b11});
  EXPECT_THAT(output_locations(shader), testing::IsEmpty());
  Draw(target, {.fragment = shader,
                .depth_stencil = {.depthTestEnable = true,
                                  .depthWriteEnable = true,
                                  .depthCompareOp = VK_COMPARE_OP_ALWAYS}});
  // Only alpha 0.75 is greater than the reference, so the third pixel alone writes its depth. The
  // others keep the cleared 0.
  EXPECT_THAT(target.ReadDepth(), ElementsAre(0, 0, 0.25f, 0));
}

TEST_F(SpirvFragmentStage, AlphaToCoverageDithersAndPicksHostSamples) {
  const test::SpirvModule shader = Translate("mov oC0, c0");
  // The pixels of a quad have dither offsets 0, 1, 3 and 2.
  system_.alpha_to_mask = spirv::kAlphaToMaskEnabled | 0b10'11'01'00;
  constants_[0] = {1, 0, 0, 0.3f};
  // At alpha 0.3 only the pixel with offset 3 is covered, so a larger offset lowers the alpha that
  // a pixel needs.
  EXPECT_EQ(Drawn(runner_.Shade(shader, {2, 2})), "0010");

  const test::RenderTarget target(runner_.device(),
                                  {.extent = {2, 2}, .samples = VK_SAMPLE_COUNT_4_BIT});
  // Gives one string for each host sample, with a digit for each pixel. Drawing with a mask of a
  // single sample leaves a colour after the resolve just where the shader covered that sample.
  const auto by_host_sample = [&](xenos::MsaaSamples samples, float alpha) {
    system_.flags.msaa_samples = samples;
    constants_[0][3] = alpha;
    std::vector<std::string> pixels;
    for (uint32_t sample = 0; sample < 4; ++sample) {
      Draw(target, {.fragment = shader, .sample_mask = 1u << sample});
      pixels.push_back(Drawn(target.ReadColor()));
    }
    return pixels;
  };
  EXPECT_THAT(by_host_sample(xenos::MsaaSamples::k4X, 0.4f),
              ElementsAre("0000", "0011", "1111", "0000"));
  EXPECT_THAT(by_host_sample(xenos::MsaaSamples::k4X, 0.85f),
              ElementsAre("1111", "1111", "1111", "0010"));
  // Two guest samples are placed on host samples 0 and 3 of the four. Samples 1 and 2 stay empty.
  EXPECT_THAT(by_host_sample(xenos::MsaaSamples::k2X, 0.7f),
              ElementsAre("1111", "0000", "0000", "0010"));
}

TEST_F(SpirvFragmentStage, EachTargetHasItsOwnBiasClampAndGamma) {
  constants_[0] = {0.15f, -4, 4, 3};
  constants_[1] = {NAN, -4, 4, 3};
  // The size of a bias is the scale, and a negative one also asks for the clamp. So target 0 keeps
  // {0.3, -8, 8, 6} unclamped, while target 2 scales by 2 as well and then clamps colour to -1 to
  // 5 and alpha to 0 to 1. NaN becomes 0 there.
  system_.color_exp_bias = {2, 2, -2};
  system_.edram_rt_clamp.fill({-1, 0, 5, 1});
  // Bit 1 selects target 1. Gamma limits its colour to 0 to 1 and leaves the alpha of 6 alone.
  system_.flags.color_gamma = 0b0010;
  const test::RenderTarget target(runner_.device(),
                                  {.colors = std::vector(3, VK_FORMAT_R32G32B32A32_SFLOAT)});
  Draw(target, {.fragment = Translate("mov oC0, c0; mov oC1, c0; mov oC2, c1")});
  EXPECT_EQ(target.ReadColor(0)[0], (Float4{0.3f, -8, 8, 6}));
  EXPECT_THAT(target.ReadColor(1)[0],
              ElementsAre(testing::FloatEq(140 / 255.0f), 0, testing::FloatEq(1), 6));
  EXPECT_EQ(target.ReadColor(2)[0], (Float4{0, -1, 5, 1}));
}

TEST_F(SpirvFragmentStage, KillsWithAndWithoutDemote) {
  constants_[0] = {1, 1, 1, 1};
  // The list is built before the loop starts, so the assignment below does not change its second
  // value. On a device without the feature both passes run without demotion. The shader kills
  // where r0.x is 1, the middle pixel.
  for (const bool demote : {false, runner_.config.features.demote_to_helper_invocation}) {
    runner_.config.features.demote_to_helper_invocation = demote;
    EXPECT_EQ(Drawn(runner_.Shade(Translate("kills_one r1.x, r0.x; mov oC0, c0"), {3, 1})), "101");
  }
}

TEST_F(SpirvFragmentStage, DepthIsReducedToFloat24) {
  const test::RenderTarget target(runner_.device(), {.colors = {}, .has_depth_stencil = true});
  const auto depth_of = [&](const test::SpirvModule& fragment) {
    Draw(target, {.fragment = fragment,
                  .depth_stencil = {.depthTestEnable = true,
                                    .depthWriteEnable = true,
                                    .depthCompareOp = VK_COMPARE_OP_ALWAYS}});
    return target.ReadDepth()[0];
  };
  // Between 0.25 and 0.5, a 20-bit mantissa has steps of 2^-22 and a 32-bit float steps of 2^-25.
  // The float just below 0.5 is therefore truncated to 0.5 - 2^-22 but rounded up to 0.5.
  const float truncated = 0.5f - 0x1p-22f;
  runner_.vertex_constants[255] = {std::nextafter(0.5f, 0.0f)};
  const auto& config = runner_.config;
  EXPECT_EQ(depth_of(test::TranslateDepthOnlyShader(config, Mode::kFloat24Truncating)), truncated);
  EXPECT_EQ(depth_of(test::TranslateDepthOnlyShader(config, Mode::kFloat24Rounding)), 0.5f);

  // The quad's own depth is now 0, so what is read can only come from oDepth.
  runner_.vertex_constants[255] = {};
  constants_[0] = {std::nextafter(1.0f, 0.0f), 1.5f};
  const Key truncating{.depth_stencil_mode = Mode::kFloat24Truncating};
  // In this mode the shader's depth is halved before it is reduced: just below 1 becomes just
  // below 0.5 and is truncated as above. A depth of 1.5 is first limited to 1, which gives 0.5.
  // Without the mode the depth is written unchanged.
  EXPECT_EQ(depth_of(Translate("mov oDepth.x, c0.x", truncating)), truncated);
  EXPECT_EQ(depth_of(Translate("mov oDepth.x, c0.y", truncating)), 0.5f);
  EXPECT_EQ(depth_of(Translate("mov oDepth.x, c0.x", {})), constants_[0][0]);
}

}  // namespace
}  // namespace qor::graphics

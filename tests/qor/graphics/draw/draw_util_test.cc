/*
 * Checks the helpers that turn guest draw registers into host state: viewport, scissor, colour and
 * depth masks, polygon offset and memory export ranges. Tests fill regs, call a helper and compare
 * the outcome with numbers worked out by hand. For viewports the comparison is of final window
 * positions, because the helper may divide the work between the host viewport and the NDC scale
 * and offset in different ways. Registers keep their values within a test, so later steps build on
 * earlier ones.
 */
#include "qor/graphics/draw/draw_util.h"

#include <gmock/gmock.h>

#include "tests/qor/graphics/shader/analyzed_shader.h"
#include "tests/support/gpu_core/guest_gpu.h"
#include "tests/support/scoped_state.h"

namespace qor::graphics::draw_util {
namespace {

using test::AnalyzedShader;
using testing::ElementsAre;
using testing::FloatNear;
using Color = xenos::ColorRenderTargetFormat;
using Float3 = std::array<float, 3>;

// What the host offers, with defaults that a test overrides by name. Designated initializers must
// follow this order of declaration.
struct Host {
  uint32_t scale = 1;
  bool bottom_left = false;
  uint32_t max = 16384;
  bool reverse_z = true;
  bool convert_float24 = false;
  bool full_float24 = false;
  bool shader_writes_depth = false;
};

class DrawUtilTest : public testing::Test, protected test::GuestGpu {
 protected:
  // Selects clip space with z from 0 to 1; DepthKeepsItsValueOnEveryHost clears it again to get -1
  // to 1.
  DrawUtilTest() { regs.Set(reg::PA_CL_CLIP_CNTL{.dx_clip_space_def = 1}); }

  void SetViewport(Float3 scale, Float3 offset) {
    // Turns on scale and offset for all three axes. Their registers alternate, scale then offset,
    // hence the step of two.
    regs[regno::PA_CL_VTE_CNTL] = 0b111111;
    for (uint32_t axis = 0; axis < 3; ++axis) {
      regs.Set(regno::PA_CL_VPORT_XSCALE + 2 * axis, std::array{scale[axis], offset[axis]});
    }
  }

  ViewportInfo Viewport(const Host& host) const {
    ViewportInfo info;
    GetHostViewportInfo(regs, host.scale, host.scale, host.bottom_left, host.max, host.max,
                        host.reverse_z, reg::RB_DEPTHCONTROL{.z_enable = 1}, host.convert_float24,
                        host.full_float24, host.shader_writes_depth, info);
    return info;
  }

  // Where the host puts a guest position.
  Float3 Window(const Host& host, Float3 position) const {
    const ViewportInfo info = Viewport(host);
    for (size_t i = 0; i < 3; ++i)
      position[i] = position[i] * info.ndc_scale[i] + info.ndc_offset[i];
    // With a bottom-left origin y points up, so it is flipped before being mapped to rows counted
    // from the top.
    if (host.bottom_left) position[1] = -position[1];
    for (size_t i = 0; i < 2; ++i) {
      position[i] = info.xy_offset[i] + (position[i] + 1) / 2 * info.xy_extent[i];
    }
    // z_min may be greater than z_max for a reversed range; the formula holds either way.
    position[2] = info.z_min + position[2] * (info.z_max - info.z_min);
    return position;
  }
};

auto IsAt(float x, float y, float z) {
  return ElementsAre(FloatNear(x, 1e-3f), FloatNear(y, 1e-3f), FloatNear(z, 1e-6f));
}

TEST_F(DrawUtilTest, VerticesLandOnTheirWindowPositions) {
  // x runs from 420 - 320 = 100 to 740, and y from 230 - 180 = 50 to 410. The negative y scale
  // puts clip y = 1 at the top.
  SetViewport({320, -180, 0.5f}, {420, 230, 0.25f});
  EXPECT_THAT(Viewport({}).xy_offset, ElementsAre(100, 50));
  EXPECT_THAT(Viewport({}).xy_extent, ElementsAre(640, 360));
  EXPECT_THAT(Window({}, {-1, 1, 0}), IsAt(100, 50, 0.25f));
  EXPECT_THAT(Window({.bottom_left = true}, {0.5f, -1, 1}), IsAt(580, 410, 0.75f));

  // Cut at the top by the window offset, and at the right by the host.
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.vtx_window_offset_enable = 1});
  regs.Set(reg::PA_SC_WINDOW_OFFSET{.window_x_offset = 8, .window_y_offset = -200});
  regs.Set(reg::PA_SU_VTX_CNTL{.pix_center = xenos::PixelCenter::kZero});
  const Host small{.scale = 2, .bottom_left = true, .max = 1001};
  // y becomes 230 - 200 = 30, so the range -150 to 210 is cut to 0 to 210 and doubled to 420. x
  // runs from 108 * 2 = 216 and stops at 1000, the largest multiple of the scale within 1001,
  // leaving 784.
  EXPECT_THAT(Viewport(small).xy_offset, ElementsAre(216, 0));
  EXPECT_THAT(Viewport(small).xy_extent, ElementsAre(784, 420));
  // Unshifted, x is (420 + 8) * 2 = 856 and y is (30 + 90) * 2 = 240. Half a guest pixel at scale
  // 2 adds one host pixel to both, and the flag below removes it.
  EXPECT_THAT(Window(small, {0, -0.5f, 0}), IsAt(857, 241, 0.25f));
  const test::ScopedFlag off("half_pixel_offset", "false");
  EXPECT_THAT(Window(small, {0, -0.5f, 0}), IsAt(856, 240, 0.25f));

  // Left of the surface, far to its right, and not a number: each must give an empty viewport.
  for (const float offset : {-400.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    SetViewport({320, 180, 1}, {offset, 180, 0});
    EXPECT_EQ(Viewport({}).xy_extent[0], 0) << offset;
  }
}

TEST_F(DrawUtilTest, WithoutTheTransformOrClippingTheViewportIsTheSurface) {
  EXPECT_THAT(Viewport({}).xy_extent, ElementsAre(1280, 2048));
  // No transform is enabled yet, so the position is already in guest pixels and is only multiplied
  // by the scale.
  EXPECT_THAT(Window({.scale = 2}, {1000, 700, 0.5f}), IsAt(2000, 1400, 0.5f));
  SetViewport({10, 10, 0.5f}, {10, 10, 0.25f});
  regs.Set(reg::PA_CL_CLIP_CNTL{.clip_disable = 1});
  EXPECT_THAT(Viewport({}).xy_extent, ElementsAre(1280, 2048));
  // With clipping off the guest's transform moves into the NDC scale and offset: 9 * 10 + 10 =
  // 100, 3 * 10 + 10 = 40 and 1.5 * 0.5 + 0.25 = 1.
  EXPECT_THAT(Window({.bottom_left = true}, {9, 3, 1.5f}), IsAt(100, 40, 1));
}

TEST_F(DrawUtilTest, DepthKeepsItsValueOnEveryHost) {
  // Depth runs backwards from 1 to 0, so z = 0.25 has to arrive as 0.75 whether or not the host
  // accepts a reversed range.
  SetViewport({8, 8, -1}, {8, 8, 1});
  EXPECT_EQ(Viewport({}).z_min, 1);
  EXPECT_EQ(Viewport({.reverse_z = false}).z_min, 0);
  EXPECT_EQ(Window({.reverse_z = false}, {0, 0, 0.25f})[2], 0.75f);
  EXPECT_EQ(Window({.full_float24 = true}, {0, 0, 0.25f})[2], 0.75f);
  regs.Set(reg::RB_DEPTH_INFO{.depth_format = xenos::DepthRenderTargetFormat::kD24FS8});
  // Only the floating-point depth format is halved, 0.75 to 0.375; the same host setting left the
  // value alone above.
  EXPECT_EQ(Window({.full_float24 = true}, {0, 0, 0.25f})[2], 0.375f);

  regs.Set(reg::PA_CL_CLIP_CNTL{});
  SetViewport({8, 8, 0.1f}, {8, 8, 0.2f});
  EXPECT_THAT(Window({}, {0, 0, -1}), IsAt(8, 8, 0.1f));
  // 0.1f is 0x3DCCCCCD; rounding away the three lowest mantissa bits gives 0x3DCCCCD0.
  EXPECT_EQ(std::bit_cast<uint32_t>(Viewport({.convert_float24 = true}).z_min), 0x3DCCCCD0);
  // The guest's range ends at 0.3, but is opened up to 1 when the shader writes depth itself.
  EXPECT_EQ(Viewport({.shader_writes_depth = true}).z_max, 1);
}

TEST_F(DrawUtilTest, TheScissorIsTheMovedWindowWithinTheScreen) {
  const auto scissor = [&](bool clamp) {
    Scissor result;
    GetScissor(regs, result, clamp);
    return result;
  };
  regs.Set(reg::PA_SC_WINDOW_OFFSET{.window_x_offset = 100, .window_y_offset = -50});
  regs.Set(reg::PA_SC_WINDOW_SCISSOR_TL{.tl_x = 10, .tl_y = 20});
  regs.Set(reg::PA_SC_SCREEN_SCISSOR_TL{.tl_y = -100});
  regs.Set(reg::PA_SC_SCREEN_SCISSOR_BR{.br_x = 1350, .br_y = 600});
  SetScissor(1280, 720);
  // Left is 10 + 100 = 110, and top 20 - 50 = -30 is cut to 0. The screen scissor ends it at 1350
  // and 600, hence a width of 1240. Clamping to the 1280-wide surface leaves 1170.
  EXPECT_EQ(scissor(false), (Scissor{110, 0, 1240, 600}));
  EXPECT_EQ(scissor(true), (Scissor{110, 0, 1170, 600}));
  regs.Set(reg::PA_SC_WINDOW_SCISSOR_TL{.tl_x = 2000, .tl_y = 20, .window_offset_disable = 1});
  // Without the window offset the left edge lies beyond the surface, so the width becomes 0 and
  // does not wrap below it.
  EXPECT_EQ(scissor(true), (Scissor{2000, 20, 0, 580}));
}

TEST_F(DrawUtilTest, MasksAndThePixelShaderFollowWhatReallyGetsWritten) {
  const AnalyzedShader shader("alloc colors; mov oC0, c0; mov oC1, c0", xenos::ShaderType::kPixel);
  regs.Set(regno::RB_COLOR_INFO, reg::RB_COLOR_INFO{.color_format = Color::k_32_FLOAT});
  regs.Set(regno::RB_COLOR1_INFO, reg::RB_COLOR_INFO{.color_format = Color::k_16_16});
  regs[regno::RB_COLOR_MASK] = 0xF52E;
  // Target 0 has only red, which 0xE leaves out, so nothing remains. Target 1 writes green, and
  // its two absent channels are filled in: 2 becomes 0xE. Target 2 keeps 5, and target 3 is not
  // among those written.
  EXPECT_EQ(GetNormalizedColorMask(regs, 0b0111), 0x05E0);
  EXPECT_TRUE(IsPixelShaderNeededWithRasterization(shader, regs, true));

  // Targets 0 and 1 now enable just channels their formats lack, and the shader does not write
  // targets 2 and 3. It is then needed only if the alpha test can reject a pixel.
  regs[regno::RB_COLOR_MASK] = 0xFFCE;
  regs.Set(
      reg::RB_COLORCONTROL{.alpha_func = xenos::CompareFunction::kAlways, .alpha_test_enable = 1});
  EXPECT_FALSE(IsPixelShaderNeededWithRasterization(shader, regs, true));
  regs.Set(
      reg::RB_COLORCONTROL{.alpha_func = xenos::CompareFunction::kLess, .alpha_test_enable = 1});
  EXPECT_TRUE(IsPixelShaderNeededWithRasterization(shader, regs, true));

  regs.Set(reg::RB_MODECONTROL{.edram_mode = xenos::EdramMode::kDepthOnly});
  EXPECT_FALSE(IsPixelShaderNeededWithRasterization(shader, regs, true));
  EXPECT_EQ(GetNormalizedColorMask(regs, 0b1111), 0);
  // 0x73 loses bit 1; it stays when bit 2 is set too, as in 0x76, or when the upper digit is 3, as
  // in 0x32.
  for (const auto& [given, normalized] :
       {std::pair{0x73u, 0x71u}, {0x76u, 0x76u}, {0x32u, 0x32u}}) {
    regs[regno::RB_DEPTHCONTROL] = given;
    EXPECT_EQ(ToWord(GetNormalizedDepthControl(regs)), normalized);
  }
}

TEST_F(DrawUtilTest, CullingDecidesRasterizationAndWhoseOffsetCounts) {
  regs.Set(regno::PA_SU_POLY_OFFSET_FRONT_SCALE, std::array{1.0f, 2.0f, 3.0f, 4.0f});
  // The two lowest bits cull front and back faces. The front offset {1, 2} is preferred unless
  // front faces are culled or have no offset enabled, as in 0x1801 and 0x1000. Without polygons
  // culling is ignored, and bit 13 enables the offset instead of bits 11 and 12.
  const struct {
    uint32_t mode;
    bool polygonal;
    bool rasterized;
    std::array<float, 2> offset;
  } kCases[] = {{0x1800, true, true, {1, 2}},  {0x1801, true, true, {3, 4}},
                {0x1000, true, true, {3, 4}},  {0x3803, true, false, {0, 0}},
                {0x1803, false, true, {0, 0}}, {0x2003, false, true, {1, 2}}};
  for (const auto& row : kCases) {
    regs[regno::PA_SU_SC_MODE_CNTL] = row.mode;
    std::array<float, 2> offset;
    GetPreferredFacePolygonOffset(regs, row.polygonal, offset[0], offset[1]);
    EXPECT_EQ(offset, row.offset) << row.mode;
    EXPECT_EQ(IsRasterizationPotentiallyDone(regs, row.polygonal), row.rasterized) << row.mode;
  }
  SetSurface(0);
  EXPECT_FALSE(IsRasterizationPotentiallyDone(regs, false));
}

TEST_F(DrawUtilTest, ExportRangesComeFromTheValidStreamsOfTheConstantWindow) {
  std::string text;
  for (const char constant : {'1', '2', '3', '4', '5'}) {
    text += fmt::format("alloc export = 1; mad eA, r0, c0, c{}; mov eM0, r0\n", constant);
  }
  const auto set_stream = [&](uint32_t n, uint32_t base, uint32_t format, uint32_t count) {
    // As a float this is 2^23 (exponent 150 - 127), so a small integer in the low bits is held
    // exactly.
    constexpr uint32_t kMarker = 150 << 23;
    regs.Set(regno::FloatConstant(256 + n),
             std::array{1 << 30 | base, kMarker, kMarker | format << 8, kMarker | count});
  };
  // Moves the shader's c0 to constant 256, which is why set_stream writes to 256 + n.
  regs.Set(reg::SQ_PS_CONST{.base = 256});
  set_stream(1, 0x100, 38, 10);
  set_stream(2, 0x100, 2, 200);
  set_stream(3, 0x900, 26, 3);
  set_stream(4, 0xA00, 18, 3);
  std::vector<MemExportRange> ranges;
  AddMemExportRanges(regs, AnalyzedShader(text, xenos::ShaderType::kPixel), ranges);
  // Streams 1 and 2 share a base and become one range. Stream 3 has 3 elements of 8 bytes, 24 in
  // all. Stream 4's format and the unset c5 yield no range.
  EXPECT_THAT(ranges, ElementsAre(MemExportRange{0x100, 200}, MemExportRange{0x900, 24}));
}

}  // namespace
}  // namespace qor::graphics::draw_util

// Draws of hand-assembled shaders against pixels worked by hand.
#include <gmock/gmock.h>

#include "qor/base/byte_order.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using namespace qor::graphics;
using enum xenos::PrimitiveType;
using gfx::Rect;
using test::DrawnArea;
using test::DrawRig;
using test::Rgba8;
using xenos::CompareFunction;

constexpr Rgba8 kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kNothing{};

// One step either way per channel allows for rounding: 0.5 is 127.5 of 255 and may come out as 127
// or 128.
MATCHER_P(IsAbout, expected, "") {
  return std::ranges::equal(arg, expected, [](int a, int b) { return std::abs(a - b) <= 1; });
}

class Draws : public testing::Test, protected DrawRig {
 protected:
  int CountDrawn() {
    return std::ranges::count_if(Picture().texels, [](Rgba8 texel) { return texel != kNothing; });
  }
};

TEST_F(Draws, EveryPrimitiveTypeCoversItsPixels) {
  // The corners go clockwise from the top left and enclose 12 - 4 = 8 by 8 - 2 = 6 pixels, 48 in
  // all. A strip needs them as a, b, d, c, and a rectangle list gets three and derives the fourth.
  const Vertex a = At(4, 2), b = At(12, 2), c = At(12, 8), d = At(4, 8);
  const Vertices outline{At(4.5, 2.5), At(11.5, 2.5), At(11.5, 7.5), At(4.5, 7.5)};
  // Eight units make a pixel here, so the point around (8, 5) is 8 wide and 6 high and covers the
  // same pixels as the other shapes.
  regs.Set(reg::PA_SU_POINT_SIZE{.height = 6 * 8, .width = 8 * 8});
  regs.Set(reg::PA_SU_POINT_MINMAX{.max_size = 0xFFFF});
  const std::pair<PrimitiveType, Vertices> cases[] = {
      {kTriangleList, {a, b, c, a, c, d}}, {kTriangleStrip, {a, b, d, c}},
      {kTriangleFan, {a, b, c, d}},        {kQuadList, {a, b, c, d}},
      {kRectangleList, {a, b, d}},         {kPointList, {At(8, 5)}}};
  for (const auto& [type, vertices] : cases) {
    SCOPED_TRACE(static_cast<int>(type));
    Clear();
    ASSERT_TRUE(Draw(type, vertices));
    // The area is only the box around what was drawn; together with the count of 48 it shows that
    // the box has no holes.
    EXPECT_EQ(DrawnArea(Picture()), (Rect{4, 2, 8, 6}));
    EXPECT_EQ(CountDrawn(), 48);
  }

  Clear();
  // The left side at (4, 5) is drawn only if the loop closes from its last vertex to its first;
  // (8, 5) shows that the inside stays empty.
  Draw(kLineLoop, outline);
  const auto loop = Picture();
  EXPECT_THAT(
      (std::array{loop.at(8, 2), loop.at(11, 5), loop.at(8, 7), loop.at(4, 5), loop.at(8, 5)}),
      testing::ElementsAre(kWhite, kWhite, kWhite, kWhite, kNothing));
}

TEST_F(Draws, IndexesOfEachWidthAndOrderWithReset) {
  constexpr uint32_t kIndexes = 0x20000;
  Vertices vertices = Strip(2, 2, 6, 6);
  for (const Vertex& vertex : Strip(20, 8, 24, 12)) vertices.push_back(vertex);
  BindVertices(vertices);
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.multi_prim_ib_ena = 1});
  regs[regno::VGT_DMA_BASE] = kIndexes;
  using enum xenos::Endian;
  const std::tuple<PrimitiveType, uint32_t, xenos::Endian, uint32_t> cases[] = {
      {kTriangleStrip, 2, kSwapBytesIn16, 0xFFFF},
      {kTriangleStrip, 2, kNoSwap, 0x63},
      {kTriangleStrip, 4, kSwapBytesIn32, 0xFFFFFF},
      {kTriangleStrip, 4, kSwapHalvesIn32, 0x63},
      {kTriangleFan, 2, kSwapBytesIn16, 0x63}};
  for (const auto& [type, bytes, endian, reset] : cases) {
    SCOPED_TRACE(fmt::format("{} bytes, reset {:#x}", bytes, reset));
    // Strip order zigzags while a fan goes round the square, so the last two corners of each
    // square trade places.
    const auto indexes = type == kTriangleFan ? std::array{0u, 1u, 3u, 2u, reset, 4u, 5u, 7u, 6u}
                                              : std::array{0u, 1u, 2u, 3u, reset, 4u, 5u, 6u, 7u};
    for (size_t i = 0; i < indexes.size(); ++i) {
      // The swap undoes itself, so a value stored swapped reads back as the index. Index 1 with
      // kSwapBytesIn16 becomes 0x100, whose low two bytes in memory are 00 01, a big-endian 1.
      const uint32_t stored = xenos::GpuSwap(indexes[i], endian);
      std::memcpy(Guest(kIndexes + bytes * i), &stored, bytes);
    }
    regs[regno::VGT_MULTI_PRIM_IB_RESET_INDX] = reset;
    regs.Set(reg::VGT_DMA_SIZE{.num_indices = 9, .swap_mode = endian});
    regs.Set(reg::VGT_DRAW_INITIATOR{
        .prim_type = type, .index_size = xenos::IndexFormat{bytes / 4}, .num_indices = 9});
    Clear();
    ASSERT_TRUE(Submit());
    EXPECT_EQ(DrawnArea(Picture()), (Rect{2, 2, 22, 10}));
    // Two 4 x 4 squares. Triangles joining them across the reset would stay inside the box above
    // but raise this count.
    EXPECT_EQ(CountDrawn(), 32);
  }
}

TEST_F(Draws, PictureIsUprightAndFacesAreCulledByWinding) {
  // The long side runs from (24, 0) to (0, 8): pixel (18, 0) is inside and (18, 7) is not, so a
  // triangle turned upside down would fail. With face = 1 the clockwise side is the front.
  const Vertices clockwise{At(0, 0), At(24, 0), At(0, 8)};
  const std::pair<reg::PA_SU_SC_MODE_CNTL, bool> cases[] = {
      {reg::PA_SU_SC_MODE_CNTL{.cull_back = 1, .face = 1}, true},
      {reg::PA_SU_SC_MODE_CNTL{.cull_back = 1, .face = 0}, false},
      {reg::PA_SU_SC_MODE_CNTL{.cull_front = 1, .face = 1}, false},
      {reg::PA_SU_SC_MODE_CNTL{.cull_front = 1, .face = 0}, true}};
  for (const auto& [mode, visible] : cases) {
    regs.Set(mode);
    Clear();
    Draw(kTriangleList, clockwise);
    EXPECT_EQ(Picture().at(18, 0), visible ? kWhite : kNothing);
    EXPECT_EQ(Picture().at(18, 7), kNothing);
  }
}

TEST_F(Draws, BlendsByEachKindOfFactor) {
  using enum xenos::BlendFactor;
  using enum xenos::BlendOp;
  regs.Set(regno::RB_BLEND_RED, Float4{1, 0, 0.5f, 0.25f});
  Color({0.8f, 0.4f, 0.2f, 0.5f});
  const std::tuple<xenos::BlendFactor, xenos::BlendOp, xenos::BlendFactor, Rgba8> cases[] = {
      {kOne, kAdd, kZero, {204, 102, 51, 128}},
      {kSrcAlpha, kAdd, kOneMinusSrcAlpha, {128, 102, 153, 191}},
      {kDstColor, kAdd, kZero, {41, 41, 51, 128}},
      {kConstantColor, kAdd, kZero, {204, 0, 26, 32}},
      {kConstantAlpha, kAdd, kZero, {51, 26, 13, 32}},
      {kZero, kAdd, kOneMinusConstantAlpha, {38, 77, 191, 191}},
      {kOne, kRevSubtract, kOne, {0, 0, 204, 128}},
      {kOne, kMin, kOne, {51, 102, 51, 128}}};
  for (const auto& [source, operation, dest, expected] : cases) {
    // Alpha takes the same factors as colour. For kSrcAlpha, red is 0.8 * 0.5 + 0.2 * 0.5 = 0.5,
    // or 128, and alpha is 0.5 * 0.5 + 1 * 0.5 = 0.75, or 191.
    regs.Set(reg::RB_BLENDCONTROL{source, operation, dest, 0, source, operation, dest});
    Clear({0.2f, 0.4f, 1, 1});
    Fill();
    EXPECT_THAT(Picture().at(3, 3), IsAbout(expected));
    // Only the first case, one times the source plus zero times the target, is a plain copy that
    // needs no blending.
    EXPECT_EQ(color->blended, source != kOne || dest != kZero);
  }
}

TEST_F(Draws, StencilFromADepthOnlyPassMasksColour) {
  regs.Set(
      reg::RB_STENCILREFMASK{.stencilref = 0x35, .stencilmask = 0x0F, .stencilwritemask = 0xFF});
  regs.Set(reg::RB_MODECONTROL{xenos::EdramMode::kDepthOnly});
  regs.Set(reg::RB_DEPTHCONTROL{.stencil_enable = 1,
                                .stencilfunc = CompareFunction::kAlways,
                                .stencilzpass = xenos::StencilOp::kReplace});
  EXPECT_TRUE(Rectangle(3, 4, 9, 7));
  EXPECT_EQ(CountDrawn(), 0);

  // The stored 0x35 and the new 0x05 agree only under the mask: with 0x0F both leave 5.
  regs.Set(reg::RB_STENCILREFMASK{.stencilref = 0x05, .stencilmask = 0x0F});
  regs.Set(reg::RB_MODECONTROL{xenos::EdramMode::kColorDepth});
  regs.Set(reg::RB_DEPTHCONTROL{.stencil_enable = 1, .stencilfunc = CompareFunction::kEqual});
  Fill();
  EXPECT_EQ(DrawnArea(Picture()), (Rect{3, 4, 6, 3}));
}

TEST_F(Draws, DepthBiasDecidesBetweenEqualDepths) {
  DepthTest(CompareFunction::kLess);
  Fill();
  Color({1, 0, 0, 1});
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.face = 1, .poly_offset_front_enable = 1});
  // The negative offset has to come last: once red has passed, the pixel stays red and the checks
  // for white would fail.
  for (const float offset : {0.0f, 1e-4f, -1e-4f}) {
    regs.Set(regno::PA_SU_POLY_OFFSET_FRONT_OFFSET, offset);
    Fill();
    EXPECT_EQ(Picture().at(3, 3), offset < 0 ? kRed : kWhite) << offset;
  }
}

TEST_F(Draws, AlphaTestAndAlphaToCoverage) {
  Color({1, 1, 1, 0.4f});
  regs.Set(reg::RB_COLORCONTROL{.alpha_func = CompareFunction::kGreater, .alpha_test_enable = 1});
  // Nothing is cleared between the rounds, so the reference that rejects all pixels has to come
  // first.
  for (const float reference : {0.5f, 0.3f}) {
    regs.Set(regno::RB_ALPHA_REF, reference);
    Fill();
    EXPECT_EQ(CountDrawn(), reference < 0.4f ? 512 : 0);
  }

  // Dithered where the game has one sample, and blended where it has more.
  regs.Set(reg::RB_COLORCONTROL{.alpha_to_mask_enable = 1, .alpha_to_mask_offsets = 0b11100100});
  Color({1, 1, 1, 0.6f});
  Clear();
  Fill();
  EXPECT_EQ(CountDrawn(), 256);
  SetSurface(options.width, xenos::MsaaSamples::k4X);
  DepthTest(CompareFunction::kLess);
  Clear();
  Rectangle(0, 0, 8, 8);
  Color({1, 1, 1, 0.4f});
  Rectangle(8, 0, 16, 8);
  // Blended over zeros, colour is 0.6 * 255 = 153 and alpha 0.6 * 0.6 * 255 = 92. The rectangle
  // with alpha 0.4 leaves nothing, so only the first one's 64 pixels count.
  EXPECT_THAT(Picture().at(1, 1), IsAbout(Rgba8{153, 153, 153, 92}));
  EXPECT_EQ(CountDrawn(), 64);
  EXPECT_EQ(regs.Get<reg::RB_SURFACE_INFO>().msaa_samples, xenos::MsaaSamples::k4X);
}

TEST_F(Draws, TiledDrawIgnoresItsTilesWindow) {
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.vtx_window_offset_enable = 1});
  regs.Set(reg::PA_SC_WINDOW_OFFSET{.window_y_offset = -4});
  SetScissor(8, 12);
  // The comma draws first and copies the registers afterwards. The draw moves up by 4 rows, from
  // 6..14 to 2..10, and the scissor cuts it at column 8 and row 12 - 4 = 8.
  const RegisterFile before = (Rectangle(2, 6, 20, 14), regs);
  EXPECT_EQ(DrawnArea(Picture()), (Rect{2, 2, 6, 6}));
  Clear();
  Submit({}, /*tiling=*/true);
  EXPECT_EQ(DrawnArea(Picture()), (Rect{2, 6, 18, 8}));
  EXPECT_TRUE(regs.values == before.values);
}

TEST_F(Draws, VerticesAreReadFromEveryQuarterOfMemory) {
  for (uint32_t quarter = 0; quarter < 4; ++quarter) {
    // A quarter is 1 << 27 bytes, or 128 MB, and the vertices lie 0x10000 bytes before its end.
    // Each quarter draws its own 4 x 4 square, so one that is not read properly leaves fewer than
    // 64 pixels.
    Draw(kTriangleStrip, Strip(4 * quarter, 0, 4 * quarter + 4, 4), (quarter << 27) + 0x7FF0000);
  }
  EXPECT_EQ(CountDrawn(), 64);
}

TEST_F(Draws, OverwrittenInlineDataIsDrawnAsCaptured) {
  const GuestCopy written = BindVertices(Strip(1, 1, 5, 5));
  const std::vector<uint8_t> captured(written.bytes.begin(), written.bytes.end());
  BindVertices(Strip(10, 10, 14, 14));
  regs.Set(reg::VGT_DRAW_INITIATOR{kTriangleStrip, xenos::SourceSelect::kAutoIndex});
  regs[regno::VGT_DRAW_INITIATOR] |= 4 << 16;
  // A later draw has its data on the same page.
  upload_ahead = [this] {
    DrawPath::Ranges ranges;
    path->AddDrawRanges(vertex_program, regs, ranges);
    EXPECT_EQ(ranges, (DrawPath::Ranges{{kVertexAddress, 128}}));
    path->UploadAhead(ranges, 1);
  };
  // This submit brings the captured bytes and draws the old square; the next brings none and draws
  // what memory holds now. So one copy is restored, while both submits open a window ahead.
  Submit(std::array{GuestCopy{written.address, captured}});
  EXPECT_EQ(DrawnArea(Picture()), (Rect{1, 1, 4, 4}));
  Clear();
  Submit();
  EXPECT_EQ(DrawnArea(Picture()), (Rect{10, 10, 4, 4}));
  const DrawStats stats = EndFrame();
  EXPECT_EQ(stats.copies_restored, 1);
  EXPECT_EQ(stats.ahead_windows, 2);
}

TEST_F(Draws, SkippedDrawsAreCountedAndTheFrameGoesOn) {
  test::LogCapture log;
  // With waiting off, the first draw comes before its shaders or pipeline are ready, which the
  // statistics count as pending.
  settings().offscreen_wait = false;
  EXPECT_FALSE(Fill());
  settings().offscreen_wait = true;

  // Its clause reaches past the end of the microcode.
  const GuestProgram sound =
      std::exchange(pixel_program, Assemble("alloc colors; mov oC0, c0; mov r0, c1"));
  pixel_program.words.resize(pixel_program.words.size() - 3);
  EXPECT_FALSE(Fill());
  EXPECT_FALSE(Fill());
  EXPECT_EQ(log.Count("translation failed"), 1);
  pixel_program = sound;

  regs[regno::RB_COLOR_MASK] = 0;
  EXPECT_FALSE(Fill());
  regs[regno::RB_COLOR_MASK] = 0xF;
  regs[regno::VertexFetchConstant(95)] ^= 1;
  // Submit keeps the altered fetch constant. The Fill below sets the vertices anew, which is why
  // it draws without the bit being flipped back.
  EXPECT_FALSE(Submit());
  EXPECT_EQ(CountDrawn(), 0);
  EXPECT_TRUE(Fill());

  const DrawStats stats = EndFrame();
  // The six draws add up as 1 drawn, 1 pending, 3 failed and 1 without targets. The failures are
  // the two with the shortened shader and the one with the altered fetch constant.
  EXPECT_EQ(stats.draws, 6);
  EXPECT_EQ(stats.drawn, 1);
  EXPECT_EQ(stats.shaders_pending + stats.pipelines_pending, 1);
  EXPECT_EQ(stats.failed, 3);
  EXPECT_EQ(stats.without_targets, 1);
}

TEST_F(Draws, CommitsAgainAfterAnotherPassHasUsedTheContext) {
  Fill();
  // A second fill with nothing changed shares the first one's commit; ForgetBindings below makes
  // the next draw commit again.
  Fill();
  EXPECT_EQ(EndFrame().commits, 1);
  Fill();
  path->ForgetBindings();
  Fill();
  EXPECT_EQ(EndFrame().commits, 2);
}

// The context keeps what the last draw set, and a draw sets only what differs, so what is set
// behind the draw path's back stays until the draw path is told of it.
TEST_F(Draws, SetsTargetsAndPlaceOnlyWhenTheyChange) {
  gfx::Context* context = device.context();
  // The left half, which no target's own viewport is.
  const float width = options.width, height = options.height;
  // Offset minus and plus scale give the edges: width / 4 - width / 4 = 0 to width / 4 + width / 4
  // = width / 2 across, and the full height down.
  regs.Set(regno::PA_CL_VPORT_XSCALE,
           std::array{width / 4, width / 4, height / -2, height / 2, 1.0f, 0.0f});
  const Rect whole{0, 0, options.width / 2, options.height};
  ASSERT_TRUE(Fill());
  EXPECT_EQ(DrawnArea(Picture()), whole);

  context->SetViewports({0, 0, 8, 8});
  Clear();
  ASSERT_TRUE(Fill());
  EXPECT_EQ(DrawnArea(Picture()), (Rect{0, 0, 8, 8}));

  // A pass of its own with its own target, viewport and scissor.
  prismark::HostTarget* other =
      targets.Get({1, options.width, 2048, options.width, options.height});
  context->SetRenderTarget(other->target_view);
  context->SetViewports({0, 0, 4, 4});
  context->SetScissorRects({0, 0, 2, 2});
  path->ForgetBindings();
  Clear();
  ASSERT_TRUE(Fill());
  EXPECT_EQ(DrawnArea(Picture()), whole);
  EXPECT_EQ(DrawnArea(gpu().Read(other->texture)), (Rect{}));

  // A draw into other targets sets them, and its own place again, which setting them reset.
  color = std::exchange(other, color);
  Clear();
  ASSERT_TRUE(Fill());
  EXPECT_EQ(DrawnArea(Picture()), whole);
}

TEST(DrawDiagnostics, SwitchesLogAndSkipDraws) {
  const uint64_t skipped = DrawRig::Assemble("alloc colors; mov oC0, c1").hash;
  const uint64_t shown = DrawRig::Assemble("alloc colors; mov oC0, c0").hash;
  test::ScopedFlag first_draws("prismark_draw_log", "2");
  // The skip list has another hash first and upper-case digits, the dump setting lower-case ones,
  // so both forms must be understood.
  test::ScopedEnv skip("PMX_SKIP_PS", fmt::format("1234,{:X}", skipped));
  test::ScopedEnv dump("PMX_DUMP_PS", fmt::format("{:x}", shown));
  test::ScopedEnv probe("PMX_SKY_PROBE", "1");
  test::LogCapture log;
  DrawRig rig;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rig.Fill());
  rig.PixelShader("alloc colors; mov oC0, c1");
  EXPECT_FALSE(rig.Fill());
  // Three draws against a limit of 2 log two lines, and the shader is disassembled once rather
  // than for each draw.
  EXPECT_EQ(log.Count("guest 6 x4 -> host 6 x4, index buffer type 0"), 2);
  EXPECT_EQ(log.Count("disassembly"), 1);
  EXPECT_EQ(log.Count("sky probe: "), 1);
}

}  // namespace
}  // namespace prismark

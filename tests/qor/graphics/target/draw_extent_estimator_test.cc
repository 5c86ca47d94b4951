/*
 * Checks the estimate of how far down a draw reaches, worked out from its shader and guest
 * vertices. Tests set registers, then call Estimate, which writes the draw initiator and passes in
 * a shader that copies the fetched vertex to its position. Register changes last for the rest of a
 * test, so the order of the expectations matters.
 */
#include "qor/graphics/target/draw_extent_estimator.h"

#include <gtest/gtest.h>

#include "tests/qor/graphics/shader/analyzed_shader.h"
#include "tests/support/gpu_core/guest_gpu.h"

namespace qor::graphics {
namespace {

using enum xenos::PrimitiveType;

constexpr std::string_view kFetch =
    "vfetch_full r1, r0.x, vc0, DataFormat=FMT_32_32_32_32_FLOAT, Stride=4\n";

class DrawExtentTest : public testing::Test, protected test::GuestGpu {
 protected:
  DrawExtentTest() {
    regs.Set(reg::PA_CL_CLIP_CNTL{.clip_disable = 1});
    regs.Set(reg::PA_CL_VTE_CNTL{.vtx_xy_fmt = 1, .vtx_w0_fmt = 1});
    SetVertices(0x1000, {0, 10, 0, 1, 64, 10, 0, 1, 64, 100.25f, 0, 2, 0, 300, 0, 1, 0, 5, 0, -1});
    SetScissor(1280, 720);
  }

  uint32_t Estimate(xenos::PrimitiveType type, uint32_t count, std::string_view more = "",
                    xenos::SourceSelect source = xenos::SourceSelect::kAutoIndex) {
    regs.Set(
        reg::VGT_DRAW_INITIATOR{.prim_type = type, .source_select = source, .num_indices = count});
    return estimator_.EstimateMaxY(
        test::AnalyzedShader(fmt::format("{}alloc position; mov oPos, r1; {}", kFetch, more)));
  }

  DrawExtentEstimator estimator_{regs, *memory};
};

TEST_F(DrawExtentTest, RunsTheShaderOfADrawInScreenCoordinates) {
  // The third vertex has Y 100.25 and W 2. One sample ends at 100 and 4X at 101; once Y is divided
  // by W, 50.125 gives 51.
  EXPECT_EQ(Estimate(kRectangleList, 3), 100);
  SetSurface(1280, xenos::MsaaSamples::k4X);
  EXPECT_EQ(Estimate(kRectangleList, 3), 101);
  regs.Set(reg::PA_CL_VTE_CNTL{.vtx_w0_fmt = 1});
  EXPECT_EQ(Estimate(kRectangleList, 3), 51);
  regs[regno::VGT_INDX_OFFSET] = 1;
  EXPECT_EQ(Estimate(kRectangleList, 3), 300);
  SetScissor(1280, 200);
  EXPECT_EQ(Estimate(kRectangleList, 3), 200);
}

TEST_F(DrawExtentTest, FollowsIndexesPointSizesAndKills) {
  std::ranges::copy(std::array<uint16_t, 3>{0x0100, 0x0300, 0x0200}, Guest<uint16_t>(0x2000));
  regs[regno::VGT_DMA_BASE] = 0x2000;
  regs.Set(reg::VGT_DMA_SIZE{.num_indices = 3, .swap_mode = xenos::Endian::kSwapBytesIn16});
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.multi_prim_ib_ena = 1});
  // The swapped indexes are 1, 3 and 2. The list draws 3 as a vertex, but the strip restarts there
  // and so misses Y 300.
  regs[regno::VGT_MULTI_PRIM_IB_RESET_INDX] = 3;
  EXPECT_EQ(Estimate(kTriangleList, 3, "", xenos::SourceSelect::kDMA), 300);
  EXPECT_EQ(Estimate(kLineStrip, 3, "", xenos::SourceSelect::kDMA), 101);

  regs.Set(reg::PA_SU_POINT_SIZE{.height = 8 * 8});
  regs.Set(reg::PA_SU_POINT_MINMAX{.max_size = 40 * 8});
  // The point reaches 4 below Y 10. A size of 64 taken from X is cut to 20 each way, giving 30.
  EXPECT_EQ(Estimate(kPointList, 2), 14);
  EXPECT_EQ(Estimate(kPointList, 2, "mov oPts.x, r1.x"), 30);
  // X kills vertices 1 and 2, so Y 100.25 does not count.
  EXPECT_EQ(Estimate(kPointList, 3, "mov oPts.z, r1.x"), 14);
}

TEST_F(DrawExtentTest, FallsBackToTheViewportOrTheScissor) {
  // The fifth vertex has W -1, so the scissor is used instead of Y 300.
  EXPECT_EQ(Estimate(kTriangleStrip, 5), 720);
  EXPECT_EQ(Estimate(kRectangleList, 3, "tfetch2D r2, r1, tf1"), 720);
  regs.Set(reg::PA_CL_CLIP_CNTL{});
  regs[regno::PA_CL_VTE_CNTL] = 0b1111;
  // The viewport ends at 200 + 120 = 320, whatever the sign of the scale.
  regs.Set(regno::PA_CL_VPORT_YSCALE, std::array{-120.0f, 200.0f});
  EXPECT_EQ(Estimate(kRectangleList, 3), 320);
}

}  // namespace
}  // namespace qor::graphics

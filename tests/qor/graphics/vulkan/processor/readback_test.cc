#include <gtest/gtest.h>

#include <bit>

#include "qor/graphics/guest/sample_counts.h"
#include "qor/graphics/guest/texture_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::Scene;
using test::VulkanBackend;
using xenos::TextureFormat;

void WaitForGpu(VulkanBackend& backend) {
  ui::vulkan::util::WaitForGraphicsQueue(backend.device());
}

TEST(VulkanReadback, ExportsReachGuestMemoryAtOnceOrOneDrawLate) {
  using Stream = xenos::yu_gpu_memexport_stream_t;
  const struct {
    const char* enabled;
    const char* fast;
    std::array<float, 3> seen;
  } kCases[] = {
      {"true", "false", {10, 20, 30}}, {"true", "true", {10, 10, 20}}, {"false", "true", {}}};

  VulkanBackend backend;
  Scene scene(backend);
  const uint32_t indexes = backend.Allocate(8);
  backend.Write(indexes, std::array{3u, 1u});
  scene.Set(reg::SQ_PROGRAM_CNTL{.vs_export_mode = xenos::VertexShaderExportMode::kMultipass});
  scene.VertexShader("alloc export = 1; mad eA, r0.x, c1, c0; mov eM0, c2");
  scene.VertexConstant(1, {0, 1, 0, 0});
  for (const auto& [enabled, fast, seen] : kCases) {
    SCOPED_TRACE(testing::Message() << "enabled " << enabled << ", fast " << fast);
    test::ScopedFlag enabled_flag("readback_memexport", enabled);
    test::ScopedFlag fast_flag("readback_memexport_fast", fast);
    const uint32_t address = backend.Allocate(16);
    backend.Write(address, std::array{7u});
    scene.Set(regno::FloatConstant(0), Stream{.base_address = address / 4,
                                              .base_marker = Stream::kBaseMarker,
                                              .index_marker = Stream::kExponentMarker,
                                              .endianness = xenos::Endian128::kSwapBytesIn32,
                                              .format = TextureFormat::k_32_FLOAT,
                                              .format_marker = Stream::kExponentMarker,
                                              .index_count = 4,
                                              .count_marker = Stream::kExponentMarker});
    for (uint32_t draw = 0; draw < seen.size(); ++draw) {
      scene.VertexConstant(2, {10.0f * (draw + 1)})
          .packets()
          .DrawIndexed(xenos::PrimitiveType::kPointList, 2, indexes, xenos::IndexFormat::kInt32);
      scene.Run();
      WaitForGpu(backend);
      const uint32_t value = std::bit_cast<uint32_t>(seen[draw]);
      for (uint32_t i = 0; const uint32_t expected : {7u, value, 0u, value}) {
        EXPECT_EQ(backend.ReadWord(address + 4 * i), expected) << "draw " << draw << ", word " << i;
        ++i;
      }
    }
  }
}

TEST(VulkanReadback, EachResolveModeGivesTheGuestItsResult) {
  const struct {
    const char* flag;
    const char* value;
    std::array<uint8_t, 3> seen;
  } kCases[] = {{"readback_resolve", "none", {0, 0, 0}},
                {"readback_resolve", "full", {1, 2, 3}},
                {"readback_resolve", "fast", {1, 1, 2}},
                {"readback_resolve", "some", {1, 1, 1}},
                {"vulkan_readback_resolve", "true", {1, 1, 2}}};
  VulkanBackend backend;
  Scene scene(backend);
  for (const auto& [name, value, seen] : kCases) {
    test::ScopedFlag flag(name, value);
    const uint32_t address = backend.Allocate(8192);
    for (uint32_t i = 0; i < seen.size(); ++i) {
      scene.Clear((i + 1) << 16).Resolve({.address = address}).Run();
      WaitForGpu(backend);
      EXPECT_EQ(backend.Bytes(address)[0], seen[i]) << name << "=" << value << ", resolve " << i;
      EXPECT_EQ(backend.Bytes(address)[8188], seen[i]);
    }
  }
}

TEST(VulkanReadback, TheFastModeNeverReadsACopyThatTheGpuHasNotMade) {
  VulkanBackend backend({.flags = {{"readback_resolve", "fast"}}});
  Scene scene(backend);
  const uint32_t address = backend.Allocate(8192);
  // The third finds the second's copy still in the open submission.
  for (uint32_t red = 1; red <= 3; ++red) scene.Clear(red << 16).Resolve({.address = address});
  scene.Run();
  EXPECT_EQ(backend.Bytes(address)[0], 1);
}

ui::vulkan::DeviceFunctions g_real_functions;

// More ranges than are kept: some of those that the last frame's submission copies to are let go
// at the next frame's start. The processor is not told that the GPU is done unless it waits.
TEST(VulkanReadback, RangesBeyondTheLimitAreLetGoOnlyOnceTheGpuIsDone) {
  // The presenter would wait for the GPU.
  VulkanBackend backend({.flags = {{"readback_resolve", "fast"}}, .with_presenter = false});
  Scene scene(backend);
  std::vector<uint32_t> addresses(300);
  for (uint32_t& address : addresses) address = backend.Allocate(8192);
  g_real_functions = backend.device().functions();
  backend.device().functions().vkWaitForFences =
      [](VkDevice device, uint32_t count, const VkFence* fences, VkBool32 all, uint64_t timeout) {
        if (timeout == 0) return VK_TIMEOUT;
        return g_real_functions.vkWaitForFences(device, count, fences, all, timeout);
      };
  for (uint32_t red = 1; red <= 3; ++red) {
    scene.Clear(red << 16);
    // The second time round none has to wait for its first copy.
    for (int round = 0; round < 2; ++round) {
      for (const uint32_t address : addresses) scene.Resolve({.address = address});
    }
    scene.Present().Run();
  }
  // Read at once when its record was let go, else one frame late.
  for (const uint32_t address : addresses) EXPECT_GE(backend.Bytes(address)[0], 2);
  backend.device().functions() = g_real_functions;
}

void ExpectReadbackAtTheGuestsResolution(uint32_t scale_x, uint32_t scale_y) {
  VulkanBackend backend({.flags = {{"readback_resolve", "full"},
                                   {"draw_resolution_scale_x", std::to_string(scale_x)},
                                   {"draw_resolution_scale_y", std::to_string(scale_y)}}});
  Scene scene(backend);
  // Red counts the host's columns and green its rows.
  scene.PixelShader("mad r0, r0, c1, c2; alloc colors; mov oC0, r0");
  scene.PixelConstant(1, {Scene::kWidth * scale_x / 255.0f, Scene::kHeight * scale_y / 255.0f})
      .PixelConstant(2, {-0.5f / 255, -0.5f / 255});
  scene.Rectangle(0, 0, Scene::kWidth, Scene::kHeight);

  const std::pair<TextureFormat, uint32_t> kFormats[] = {{TextureFormat::k_8, 0},
                                                         {TextureFormat::k_8_8, 1},
                                                         {TextureFormat::k_8_8_8_8, 2},
                                                         {TextureFormat::k_16_16_16_16, 3}};
  // The left half alone ends within a block of the downscaling at 8 and 16 bits.
  for (const auto& [centre, width] :
       {std::pair{0u, Scene::kWidth}, {1u, Scene::kWidth}, {0u, Scene::kWidth / 2}}) {
    test::ScopedFlag flag("readback_resolve_half_pixel_offset", centre ? "true" : "false");
    for (const auto& [format, size_log2] : kFormats) {
      SCOPED_TRACE(testing::Message()
                   << "centre " << centre << ", width " << width << ", size log2 " << size_log2);
      const uint32_t address = backend.Allocate(16384);
      scene.Resolve({.address = address, .format = format, .width = width}).Run();
      // An 8-bit value that is widened to 16 bits fills both bytes.
      const uint32_t green = size_log2 == 3 ? 2 : 1;
      for (uint32_t i = 0; i < width * Scene::kHeight; ++i) {
        const uint32_t x = i % width, y = i / width;
        const uint8_t* texel =
            backend.Bytes(address + texture_util::GetTiledOffset2D(x, y, Scene::kWidth, size_log2));
        ASSERT_EQ(texel[0], scale_x * x + centre * (scale_x / 2)) << x << " " << y;
        if (size_log2 == 0) continue;
        ASSERT_EQ(texel[green], scale_y * y + centre * (scale_y / 2)) << x << " " << y;
      }
    }
  }
}

TEST(VulkanReadback, AScaledResolveReadsBackAtTheGuestsResolution) {
  ExpectReadbackAtTheGuestsResolution(2, 2);
  ExpectReadbackAtTheGuestsResolution(3, 1);
}

class VulkanQueries : public testing::Test {
 protected:
  static constexpr uint32_t kFakeCount = 1000;

  VulkanQueries() {
    scene_.Clear(0).Set(reg::RB_DEPTHCONTROL{
        .z_enable = 1, .z_write_enable = 1, .zfunc = xenos::CompareFunction::kLessEqual});
    scene_.Rectangle(0, 0, 32, 32, 0.5f);
  }

  // Each is a primary buffer of its own.
  void Begin() {
    backend_.Write(record_, std::array<uint32_t, 8>{});
    scene_.packets().OcclusionEvent(record_);
    scene_.Run();
  }
  uint32_t End() {
    scene_.Run();
    backend_.Write(record_ + offsetof(xenos::SampleCounts, z_pass),
                   std::array{xenos::kQueryEndMarker});
    scene_.packets().OcclusionEvent(record_);
    scene_.Run();
    return reinterpret_cast<xenos::SampleCounts*>(backend_.Bytes(record_))->z_pass[0];
  }
  uint32_t CountRectangle(float z) {
    Begin();
    scene_.Rectangle(0, 0, 8, 8, z);
    return End();
  }

  VulkanBackend backend_;
  Scene scene_{backend_};
  const uint32_t record_ = backend_.Allocate(32);
};

TEST_F(VulkanQueries, CountWhatPassesTheDepthTestAcrossPrimaryBuffers) {
  const uint32_t visible = CountRectangle(0.25f);
  EXPECT_GT(visible, 0u);
  EXPECT_LE(visible, 64u);
  EXPECT_EQ(CountRectangle(0.75f), 0u);
}

TEST_F(VulkanQueries, OneThatASwapCutsGetsTheFakeCountOnce) {
  Begin();
  scene_.Rectangle(0, 0, 8, 8, 0.75f).Resolve().Present();
  EXPECT_EQ(End(), kFakeCount);
  EXPECT_EQ(CountRectangle(0.75f), 0u);
}

TEST_F(VulkanQueries, ASecondBeginSwitchesThemOff) {
  test::LogCapture log;
  Begin();
  EXPECT_EQ(CountRectangle(0.75f), kFakeCount);
  EXPECT_EQ(CountRectangle(0.75f), kFakeCount);
  EXPECT_EQ(log.Count("begin issued while another query is active"), 1);
}

TEST_F(VulkanQueries, ARecordBeyondGuestMemorySwitchesThemOff) {
  scene_.packets().OcclusionEvent(0x1FFFFFF0);
  scene_.Run();
  EXPECT_EQ(CountRectangle(0.25f), kFakeCount);
}

TEST_F(VulkanQueries, WithoutHostRenderingTheResolverAnswers) {
  backend_.graphics().SetHostRendering(false);
  backend_.graphics().SetOcclusionQueryResolver(
      [](void*, uint32_t, uint64_t* samples) {
        *samples = 77;
        return true;
      },
      nullptr);
  EXPECT_EQ(CountRectangle(0.25f), 77u);
}

}  // namespace
}  // namespace qor::graphics

/*
 * Checks what the guest's CPU finds in its memory after the GPU has written there by shader
 * exports, resolves and occlusion queries. Tests run packets, usually wait for the GPU, and then
 * read guest memory directly. The delayed modes deliver an older result by design, so the expected
 * values depend on how many draws or resolves went before at the same address. Hooks for the
 * device's functions keep their state in globals, because function pointers can't carry captures.
 */
#include <gtest/gtest.h>

#include <bit>
#include <set>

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

// Draws of two points whose vertex shader exports c2 to words 1 and 3 of the 16 bytes at an
// address, which holds 7 in word 0 before.
class ExportingDraws {
 public:
  explicit ExportingDraws(VulkanBackend& backend, Scene& scene) : backend_(backend), scene_(scene) {
    // The two points have indexes 3 and 1, and each index selects the word that its point writes.
    // Words 0 and 2 are never exported to, so a stray write shows up there.
    backend.Write(indexes_, std::array{3u, 1u});
    scene.Set(reg::SQ_PROGRAM_CNTL{.vs_export_mode = xenos::VertexShaderExportMode::kMultipass});
    // The address is index * c1 + c0. With c1 = (0, 1, 0, 0) the index is added only to the second
    // component of the stream constant in c0, which selects the element.
    scene.VertexShader("alloc export = 1; mad eA, r0.x, c1, c0; mov eM0, c2");
    scene.VertexConstant(1, {0, 1, 0, 0});
  }

  uint32_t NewDestination() {
    using Stream = xenos::yu_gpu_memexport_stream_t;
    const uint32_t address = backend_.Allocate(16);
    backend_.Write(address, std::array{7u});
    // The stream description takes the place of c0 and counts its base address in words, hence the
    // division by 4. Four elements cover the 16 bytes. This has to be called before Draw, and
    // again for a destination with no history.
    scene_.Set(regno::FloatConstant(0), Stream{.base_address = address / 4,
                                               .base_marker = Stream::kBaseMarker,
                                               .index_marker = Stream::kExponentMarker,
                                               .endianness = xenos::Endian128::kSwapBytesIn32,
                                               .format = TextureFormat::k_32_FLOAT,
                                               .format_marker = Stream::kExponentMarker,
                                               .index_count = 4,
                                               .count_marker = Stream::kExponentMarker});
    return address;
  }

  void Draw(float value) {
    scene_.VertexConstant(2, {value})
        .packets()
        .DrawIndexed(xenos::PrimitiveType::kPointList, 2, indexes_, xenos::IndexFormat::kInt32);
    scene_.Run();
  }

 private:
  VulkanBackend& backend_;
  Scene& scene_;
  // Needs backend_ to be initialized already, so it must stay declared after it.
  const uint32_t indexes_ = backend_.Allocate(8);
};

TEST(VulkanReadback, ExportsReachGuestMemoryAtOnceOrOneDrawLate) {
  // With fast off each draw's own value is there after it. With fast on the first draw is read at
  // once and later ones lag by one, so after exporting 20 the guest still sees 10. With the
  // feature disabled the words stay 0, whatever fast says.
  const struct {
    const char* enabled;
    const char* fast;
    std::array<float, 3> seen;
  } kCases[] = {
      {"true", "false", {10, 20, 30}}, {"true", "true", {10, 10, 20}}, {"false", "true", {}}};

  VulkanBackend backend;
  Scene scene(backend);
  ExportingDraws draws(backend, scene);
  for (const auto& [enabled, fast, seen] : kCases) {
    SCOPED_TRACE(testing::Message() << "enabled " << enabled << ", fast " << fast);
    test::ScopedFlag enabled_flag("readback_memexport", enabled);
    test::ScopedFlag fast_flag("readback_memexport_fast", fast);
    // A new address for each case, since the fast mode's result depends on earlier exports to the
    // same one.
    const uint32_t address = draws.NewDestination();
    for (uint32_t draw = 0; draw < seen.size(); ++draw) {
      draws.Draw(10.0f * (draw + 1));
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
  // Each resolve i clears to red i + 1. "full" delivers each one, "fast" lags by one after the
  // first, "some" keeps the first, and "none" writes nothing. The last row shows that the boolean
  // flag behaves like "fast".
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
      // The red byte of the last of the 2048 texels, to show that the whole range was copied and
      // not only its start.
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
  // The first resolve was read at once. The second may only deliver the first's 1, and the third
  // can't yet take the second's 2, so memory stays at 1.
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
        // A zero timeout only asks whether the fence is signalled, and here the answer is always
        // no. Real waits still go through, so completion is learned only by waiting.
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
  // The backend is destroyed after this and must do so with the real functions.
  backend.device().functions() = g_real_functions;
}

ui::vulkan::DeviceFunctions g_mapping_functions;
std::set<VkBuffer> g_readback_buffers;
std::set<VkDeviceMemory> g_unmappable_memory;

// Readback buffers, which the GPU only copies into, are the buffers that the host reads. Their
// memory does not map.
void RefuseToMapReadbackBuffers(ui::vulkan::VulkanDevice& device) {
  g_mapping_functions = device.functions();
  ui::vulkan::DeviceFunctions& functions = device.functions();
  functions.vkCreateBuffer = [](VkDevice owner, const VkBufferCreateInfo* info,
                                const VkAllocationCallbacks* allocator, VkBuffer* buffer) {
    const VkResult result = g_mapping_functions.vkCreateBuffer(owner, info, allocator, buffer);
    if (result != VK_SUCCESS) return result;
    // The usage is compared as a whole, so a buffer that has other uses besides being a copy
    // destination is not counted.
    if (info->usage == VK_BUFFER_USAGE_TRANSFER_DST_BIT) {
      g_readback_buffers.insert(*buffer);
    } else {
      // The driver may hand out the handle of a destroyed buffer again, and a stale entry would
      // then refuse memory of an unrelated buffer.
      g_readback_buffers.erase(*buffer);
    }
    return result;
  };
  functions.vkAllocateMemory = [](VkDevice owner, const VkMemoryAllocateInfo* info,
                                  const VkAllocationCallbacks* allocator, VkDeviceMemory* memory) {
    const VkResult result = g_mapping_functions.vkAllocateMemory(owner, info, allocator, memory);
    // Memory handles can be reused in the same way, so new memory starts out mappable.
    if (result == VK_SUCCESS) g_unmappable_memory.erase(*memory);
    return result;
  };
  functions.vkBindBufferMemory = [](VkDevice owner, VkBuffer buffer, VkDeviceMemory memory,
                                    VkDeviceSize offset) {
    // The refusal takes hold when the buffer is bound, so it affects only mappings made after
    // that.
    if (g_readback_buffers.contains(buffer)) g_unmappable_memory.insert(memory);
    return g_mapping_functions.vkBindBufferMemory(owner, buffer, memory, offset);
  };
  functions.vkMapMemory = [](VkDevice owner, VkDeviceMemory memory, VkDeviceSize offset,
                             VkDeviceSize size, VkMemoryMapFlags flags, void** data) {
    if (g_unmappable_memory.contains(memory)) return VK_ERROR_MEMORY_MAP_FAILED;
    return g_mapping_functions.vkMapMemory(owner, memory, offset, size, flags, data);
  };
}

TEST(VulkanReadback, ABufferThatDoesNotMapSaysSoAndLeavesGuestMemoryAlone) {
  test::LogCapture log;
  VulkanBackend backend({.flags = {{"readback_resolve", "full"}, {"readback_memexport", "true"}},
                         .alter_device = RefuseToMapReadbackBuffers});
  Scene scene(backend);

  const uint32_t resolved = backend.Allocate(8192);
  scene.Clear(1 << 16).Resolve({.address = resolved}).Run();
  WaitForGpu(backend);
  EXPECT_EQ(backend.Bytes(resolved)[0], 0);
  EXPECT_TRUE(log.Has("Failed to map a Vulkan resolve readback buffer"));

  ExportingDraws draws(backend, scene);
  for (const char* fast : {"false", "true"}) {
    test::ScopedFlag fast_flag("readback_memexport_fast", fast);
    const uint32_t exported = draws.NewDestination();
    draws.Draw(10);
    WaitForGpu(backend);
    // Word 1 is where an export would have put 10.
    EXPECT_EQ(backend.ReadWord(exported + 4), 0u) << "fast " << fast;
  }
  EXPECT_EQ(log.Count("Failed to map a Vulkan memexport readback buffer"), 2);
  // Occlusion queries use such a buffer too. They report the failure once and go on with made-up
  // counts.
  EXPECT_EQ(log.Count("Failed to map occlusion query readback buffer, using fake sample counts"),
            1);
  // The buffers themselves were made; mapping alone failed.
  EXPECT_FALSE(log.Has("Failed to create"));
}

void ExpectReadbackAtTheGuestsResolution(uint32_t scale_x, uint32_t scale_y) {
  VulkanBackend backend({.flags = {{"readback_resolve", "full"},
                                   {"draw_resolution_scale_x", std::to_string(scale_x)},
                                   {"draw_resolution_scale_y", std::to_string(scale_y)}}});
  Scene scene(backend);
  // Red counts the host's columns and green its rows.
  scene.PixelShader("mad r0, r0, c1, c2; alloc colors; mov oC0, r0");
  // Scaling by the host size and taking off half a pixel gives each host pixel its own number as a
  // byte. Host column 5 has its centre at 5.5, and (5.5 - 0.5) / 255 is stored as 5. The numbers
  // have to stay below 256; a scale of 3 reaches 191.
  scene.PixelConstant(1, {Scene::kWidth * scale_x / 255.0f, Scene::kHeight * scale_y / 255.0f})
      .PixelConstant(2, {-0.5f / 255, -0.5f / 255});
  // Drawn once for all the resolves below, which copy from the same picture without clearing it.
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
      // Enough for the widest format, 64 * 32 texels of 8 bytes.
      const uint32_t address = backend.Allocate(16384);
      scene.Resolve({.address = address, .format = format, .width = width}).Run();
      // An 8-bit value that is widened to 16 bits fills both bytes.
      const uint32_t green = size_log2 == 3 ? 2 : 1;
      for (uint32_t i = 0; i < width * Scene::kHeight; ++i) {
        const uint32_t x = i % width, y = i / width;
        // The tiled layout keeps the pitch of the full width even when only the left half is
        // resolved.
        const uint8_t* texel =
            backend.Bytes(address + texture_util::GetTiledOffset2D(x, y, Scene::kWidth, size_log2));
        // Each guest pixel takes one host pixel of its block: the first, or the middle one with
        // the offset. At scale 3, guest column 10 reads host column 30, or 31 with the offset.
        ASSERT_EQ(texel[0], scale_x * x + centre * (scale_x / 2)) << x << " " << y;
        if (size_log2 == 0) continue;
        ASSERT_EQ(texel[green], scale_y * y + centre * (scale_y / 2)) << x << " " << y;
      }
    }
  }
}

TEST(VulkanReadback, AScaledResolveReadsBackAtTheGuestsResolution) {
  ExpectReadbackAtTheGuestsResolution(2, 2);
  // Different scales on the two axes would reveal a mix-up of columns and rows.
  ExpectReadbackAtTheGuestsResolution(3, 1);
}

class VulkanQueries : public testing::Test {
 protected:
  // What a query returns when no real count is available. No rectangle counted here has more than
  // 64 pixels at the guest's size, so it can't be mistaken for a real result.
  static constexpr uint32_t kFakeCount = 1000;

  VulkanQueries() {
    scene_.Clear(0).Set(reg::RB_DEPTHCONTROL{
        .z_enable = 1, .z_write_enable = 1, .zfunc = xenos::CompareFunction::kLessEqual});
    // The depth that queries are measured against: a rectangle at 0.25 passes in front of it and
    // one at 0.75 fails behind it.
    scene_.Rectangle(0, 0, 32, 32, 0.5f);
  }

  // Each is a primary buffer of its own.
  void Begin() {
    backend_.Write(record_, std::array<uint32_t, 8>{});
    scene_.packets().OcclusionEvent(record_);
    scene_.Run();
  }
  uint32_t End() {
    // The draws still queued have to run before the marker is written, because Write changes guest
    // memory at once and not in packet order.
    scene_.Run();
    // Begin and end use the same event packet. The marker in the record is what tells the
    // processor that this one ends the query, and the result then replaces it.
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
  // 8 by 8 pixels is the upper limit; the exact number is left open.
  EXPECT_LE(visible, 64u);
  EXPECT_EQ(CountRectangle(0.75f), 0u);
}

TEST_F(VulkanQueries, OneThatASwapCutsGetsTheFakeCountOnce) {
  Begin();
  // All of this rectangle is hidden, so a real count would be 0 and the fake one proves that the
  // swap ended the query.
  scene_.Rectangle(0, 0, 8, 8, 0.75f).Resolve().Present();
  EXPECT_EQ(End(), kFakeCount);
  // The next query counts for real again.
  EXPECT_EQ(CountRectangle(0.75f), 0u);
}

TEST_F(VulkanQueries, ASecondBeginSwitchesThemOff) {
  test::LogCapture log;
  Begin();
  // CountRectangle issues its own begin while the first query is still open. Its real count would
  // be 0, so kFakeCount shows that queries are off, and the next call shows that they stay off.
  EXPECT_EQ(CountRectangle(0.75f), kFakeCount);
  EXPECT_EQ(CountRectangle(0.75f), kFakeCount);
  EXPECT_EQ(log.Count("begin issued while another query is active"), 1);
}

TEST_F(VulkanQueries, ARecordBeyondGuestMemorySwitchesThemOff) {
  // Only 16 bytes are left before 0x20000000, too few for the 32-byte record.
  scene_.packets().OcclusionEvent(0x1FFFFFF0);
  scene_.Run();
  EXPECT_EQ(CountRectangle(0.25f), kFakeCount);
}

TEST_F(VulkanQueries, WithoutHostRenderingTheResolverAnswers) {
  backend_.graphics().SetHostRendering(false);
  // The resolver's answer reaches the guest in place of a count from the GPU; 77 is neither a
  // possible real count nor the fake one.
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

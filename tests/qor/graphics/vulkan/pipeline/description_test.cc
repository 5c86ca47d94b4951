/*
 * Checks the path from guest registers to host pipelines: the packed description, whether it can
 * be built, the modification words of the shaders, the generated geometry shaders and the threads
 * that create pipelines. The description tests set registers and device features, call `Describe`
 * and compare words at fixed byte offsets, because the same bytes go into the storage file. A
 * changed expectation there therefore means a changed file format.
 */
#include "qor/graphics/vulkan/pipeline/description.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"
#include "qor/graphics/vulkan/pipeline/creation_threads.h"
#include "qor/graphics/vulkan/pipeline/geometry_shaders.h"
#include "qor/graphics/vulkan/pipeline/modifications.h"
#include "tests/support/spirv/modules.h"

namespace qor::graphics::vulkan {
namespace {

using xenos::PrimitiveType;
using xenos::ShaderType;

// Expectations are the words of the storage file, worked by hand.
class PipelineDescriptions : public testing::Test {
 protected:
  PipelineDescriptions() {
    device_.geometryShader = device_.depthClamp = device_.fillModeNonSolid = true;
    device_.shaderClipDistance = device_.shaderCullDistance = true;
    regs_.Set(reg::RB_MODECONTROL{.edram_mode = xenos::EdramMode::kColorDepth});
    regs_.Set(reg::RB_SURFACE_INFO{.surface_pitch = 64});
  }

  // Describes a draw with a vertex shader alone, in a render pass that uses depth and colour
  // targets 0 and 2. The colour mask has four bits for each target, the lowest for target 0.
  std::optional<PipelineDescription> Describe(PrimitiveType type, uint32_t depth_control = 0,
                                              uint32_t color_mask = 0) {
    regs_.Set(reg::VGT_DRAW_INITIATOR{.prim_type = type});
    const PrimitiveProcessor::ProcessingResult primitives{.guest_primitive_type = type,
                                                          .host_primitive_type = type};
    return GetCurrentStateDescription(host_, regs_,
                                      {*vertex_->GetOrCreateTranslation(0), nullptr, primitives,
                                       FromWord<reg::RB_DEPTHCONTROL>(depth_control), color_mask,
                                       RenderPassKey{.depth_used = 1, .color_used = 0b0101}});
  }

  template <typename T = uint32_t>
  static T At(const std::optional<PipelineDescription>& description, size_t offset) {
    // The fields are packed, so offsets such as 42 are not aligned and the bytes are loaded one
    // value at a time. `value()` throws if the description was refused, which fails the test.
    return LoadLE<T>(reinterpret_cast<const uint8_t*>(&description.value()) + offset);
  }

  ui::vulkan::VulkanDevice::Properties device_{};
  // Sees later changes to `device_`, which the tests rely on when they turn features off between
  // calls.
  PipelineHost host_{device_};
  RegisterFile regs_;
  const SpirvShaderTranslator translator_{SpirvTranslatorConfig{SpirvFeatures(true)}};
  const std::shared_ptr<SpirvShader> vertex_ =
      test::MakeSpirvShader(ShaderType::kVertex, "mov oPos, r0; mov oPts.xz, r0");
};

TEST_F(PipelineDescriptions, StateLiesWhereStoredFilesHaveIt) {
  regs_[regno::PA_SU_SC_MODE_CNTL] = 0b010'001'01'110;
  regs_[regno::PA_CL_CLIP_CNTL] = 1 << 16;
  regs_[regno::RB_BLENDCONTROL0] = regs_[regno::RB_BLENDCONTROL2] = 0x1046'0F88;
  // From the low end: stencil, depth test and depth write on, depth function 3, two-sided stencil
  // on, then function, fail, pass and depth-fail for the front (6, 1, 2, 3) and for the back (4,
  // 5, 6, 7).
  constexpr uint32_t kTwoSided = 0b111'110'101'100'011'010'001'110'1'011'0'111;
  const auto triangles = Describe(PrimitiveType::kTriangleStrip, kTwoSided, 0x00D);
  EXPECT_EQ(At(triangles, 32), 0b0101'1'00u);
  // The stencil fields are stored in another order than in the register: fail, pass, depth-fail,
  // then function, so the front's 6, 1, 2, 3 become 1, 2, 3, 6 from bit 20 up. The back's follow
  // the same order at offset 40.
  EXPECT_EQ(At(triangles, 36), 0b110'011'010'001'1'011'1'0'1'1'0'01'1'00'0'100'00u);
  EXPECT_EQ(At<uint16_t>(triangles, 40), 0b100'111'110'101);
  // Guest blend factors become Vulkan's: from the low end, 8 becomes 4 and 15 becomes 13 for
  // colour, 6 stays 6 and 16 becomes 14 for alpha. The operations 4 and 2 keep their numbers, and
  // the top four bits are the write mask 0xD.
  EXPECT_EQ(At(triangles, 42), 0b1101'010'1110'0110'100'1101'0100u);
  EXPECT_EQ(At(triangles, 46), 0u);
  // Target 2 has the same blend register as target 0, but its mask is 0, so the register is
  // ignored: source factors 1, destination factors 0 and no writes.
  EXPECT_EQ(At(triangles, 50), 0x801u);

  // Lines have no faces.
  const auto lines = Describe(PrimitiveType::kLineList, kTwoSided);
  // The mask leaves out bit 8, which the clip register sets, and bit 15, the depth write. What
  // remains must be the topology alone, with no culling or polygon mode.
  EXPECT_EQ(At(lines, 36) & 0x7EFF, 0b001'00u);
  // The back takes the front's stencil state, although the register gives it its own.
  EXPECT_EQ(At<uint16_t>(lines, 40), 0b110'011'010'001);

  EXPECT_EQ(At(Describe(PrimitiveType::kQuadList), 36) & 0x1F, 0b110'11u);
  EXPECT_FALSE(Describe(PrimitiveType::kTriangleFan));

  regs_[regno::PA_SU_SC_MODE_CNTL] = 0b11;
  // With both faces culled nothing is rasterized, so the depth and stencil state drops out. What
  // is left is topology 3 at bit 2, bit 8 from the clip register and bit 14, which this case adds:
  // 0xC + 0x100 + 0x4000.
  EXPECT_EQ(At(Describe(PrimitiveType::kTriangleList, kTwoSided, 0xF), 36), 0x410Cu);
}

TEST_F(PipelineDescriptions, WhatTheDeviceOrNoDeviceCanBuildIsRefused) {
  regs_[regno::RB_BLENDCONTROL0] = 14;
  const PipelineDescription good = *Describe(PrimitiveType::kRectangleList, 0, 0xF);
  EXPECT_TRUE(ArePipelineRequirementsMet(host_, good));

  // Each spoils one field of a description that is otherwise good, with a value that fits in its
  // bits. The point list is valid by itself, but not with the geometry shader for rectangles.
  const std::function<void(PipelineDescription&)> faults[] = {
      [](auto& d) { d.render_targets[0].dst_alpha_factor = 15; },
      [](auto& d) { d.render_pass_key |= 3; },
      [](auto& d) { d.vertex_shader_modification |= 7 << 25; },
      [](auto& d) { d.vertex_shader_modification |= uint64_t{8} << 32; },
      [](auto& d) { d.topology = PipelineTopology::kPointList; },
      [](auto& d) { d.polygon_mode = PipelinePolygonMode{3}; },
  };
  for (const auto& spoil : faults) {
    PipelineDescription bad = good;
    spoil(bad);
    EXPECT_FALSE(ArePipelineRequirementsMet(host_, bad)) << &spoil - faults;
  }

  device_.constantAlphaColorBlendFactors = false;
  EXPECT_FALSE(ArePipelineRequirementsMet(host_, good));
  // Describing the draw again for the lesser device replaces the constant alpha factor with
  // constant colour, which it does support. The old description stays refused, as a stored one
  // would be.
  const PipelineDescription adapted = *Describe(PrimitiveType::kRectangleList, 0, 0xF);
  EXPECT_EQ(At(adapted, 42) & 0xF, uint32_t{VK_BLEND_FACTOR_CONSTANT_COLOR});
  EXPECT_TRUE(ArePipelineRequirementsMet(host_, adapted));
  device_.geometryShader = false;
  EXPECT_FALSE(ArePipelineRequirementsMet(host_, adapted));
}

TEST_F(PipelineDescriptions, ModificationsFollowTheRegisters) {
  regs_.Set(reg::VGT_DRAW_INITIATOR{.prim_type = PrimitiveType::kPointList});
  regs_.Set(reg::PA_CL_CLIP_CNTL{.ucp_ena = 0b101001, .ps_ucp_mode = 2});
  const auto vertex = [&] {
    return GetVertexShaderModification(host_, translator_, regs_, *vertex_,
                                       Shader::HostVertexShaderType::kVertex, 0x12, false);
  };
  // Three bits of 0b101001 are set, which gives the plane count 3 at bit 25. The low byte is the
  // 0x12 passed in.
  EXPECT_EQ(vertex(), 0xA601'0012u);
  device_.shaderClipDistance = false;
  // Only bit 28 changes: the three planes now cull, since cull distances are still there.
  EXPECT_EQ(vertex(), 0xB601'0012u);

  regs_.Set(reg::RB_SURFACE_INFO{.msaa_samples = xenos::MsaaSamples::k4X});
  regs_.Set(reg::SQ_CONTEXT_MISC{.sc_sample_cntl = xenos::SampleControl::kCentroidsAndCenters});
  regs_.Set(reg::SQ_INTERPOLATOR_CNTL{.sampling_pattern = 0x02});
  const auto shader = test::MakeSpirvShader(ShaderType::kPixel, "mov oC0, r0; mov oC2, r0");
  const auto pixel = [&](uint32_t color_mask = 0x0F0F) {
    return GetPixelShaderModification(host_, translator_, regs_, *shader, 0x12, 3,
                                      reg::RB_DEPTHCONTROL{.z_enable = 1}, color_mask);
  };
  EXPECT_EQ(pixel(), 0x6700'0010'0012u);
  regs_.Set(reg::RB_COLORCONTROL{.alpha_test_enable = 1});
  // The alpha test can discard pixels, so the 1 in the two bits from bit 46 up becomes 0.
  EXPECT_EQ(pixel(), 0x2700'0010'0012u);
  regs_.Set(reg::RB_DEPTH_INFO{.depth_format = xenos::DepthRenderTargetFormat::kD24FS8});
  host_.float24_depth_converted_in_shader = host_.float24_depth_rounding = true;
  // Converting depth in the shader with rounding puts 3 into the same two bits, alpha test or not.
  EXPECT_EQ(pixel(), 0xE700'0010'0012u);

  // Written targets that the mask leaves out have no attachment; the interlock has none at all.
  EXPECT_EQ(pixel(0x0001), 0x10'E700'0010'0012u);
  // The shader writes targets 0 and 2, which have bits 50 and 52. A mask of 0x0010 covers target 1
  // alone, so both are set; 0x0001 keeps target 0 and sets only bit 52.
  EXPECT_EQ(pixel(0x0010), 0x14'E700'0010'0012u);
  host_.interlock = true;
  EXPECT_EQ(pixel(0x0010), 0x2700'0010'0012u);
}

// With the features all off and all on, and with constants in uniform and in storage buffers, on
// either side of the version that brings the storage buffer class.
TEST(GeometryShaders, EveryVariantIsValid) {
  const struct {
    bool all_features, in_storage;
    uint32_t version;
  } kConfigs[]{{false, false, kSpirv1_0},
               {true, false, kSpirv1_5},
               {false, true, kSpirv1_0},
               {true, true, kSpirv1_3},
               {true, true, kSpirv1_5}};
  for (const auto& config : kConfigs) {
    SpirvFeatures features(config.all_features);
    features.constants_in_storage_buffers = config.in_storage;
    features.spirv_version = config.version;
    SCOPED_TRACE(fmt::format("features {}, in storage {}, version {:X}", config.all_features,
                             config.in_storage, config.version));
    // The remainder by 3 picks the kind and the quotient's six bits the flags and the mode, so all
    // 192 combinations of these occur. The two counts run alongside and are only sampled: variant
    // 100 is kind 2 with 15 interpolators, 2 planes, culling on and mode 2.
    for (uint32_t variant = 0; variant < 3 * 64; ++variant) {
      const GeometryShaderKey key{.kind = PipelineGeometryShader{1 + variant % 3},
                                  .interpolator_count = variant % 17,
                                  .user_clip_plane_count = variant % 7,
                                  .user_clip_plane_cull = Bits(variant / 3, 0, 1),
                                  .vertex_kill_and = Bits(variant / 3, 1, 1),
                                  .has_point_size = Bits(variant / 3, 2, 1),
                                  .has_point_coordinates = Bits(variant / 3, 3, 1),
                                  .point_clip_plane_mode = Bits(variant / 3, 4, 2)};
      ASSERT_TRUE(test::IsValidSpirv(BuildGeometryShader(features, key))) << variant;
    }
  }
}

TEST(PipelineCreationThreads, AreCountedFromTheFlagAndTheProcessors) {
  // A negative flag leaves some processors free but gives at least one thread; a positive one is
  // capped at the processor count, and 0 means no threads.
  EXPECT_THAT((std::array{GetCreationThreadCount(-1, 8), GetCreationThreadCount(-1, 1),
                          GetCreationThreadCount(32, 64), GetCreationThreadCount(9, 4),
                          GetCreationThreadCount(0, 8)}),
              testing::ElementsAre(6, 1, 32, 4, 0));
}

TEST(PipelineCreationThreads, TakeTheHighestPriorityFirstAndFinishEverything) {
  std::vector<int> order;
  // Without threads nothing runs until `Finish` does the work on the calling thread, so all four
  // are queued before the first is taken and the order is certain.
  PipelineCreationThreads none(0,
                               [&](const auto& arguments) { order.push_back(arguments.priority); });
  for (const uint8_t priority : {1, 3, 0, 2}) none.Enqueue({.priority = priority});
  EXPECT_TRUE(none.IsBusy());
  none.Finish();
  EXPECT_THAT(order, testing::ElementsAre(3, 2, 1, 0));

  std::atomic<int> done = 0;
  PipelineCreationThreads several(4, [&](const auto&) {
    // Gives `Finish` a chance to return too early, which the count would then show.
    std::this_thread::yield();
    ++done;
  });
  for (int round = 1; round <= 50; ++round) {
    for (int i = 0; i < 8; ++i) several.Enqueue({});
    several.Finish();
    ASSERT_EQ(done, 8 * round);
    ASSERT_FALSE(several.IsBusy());
  }
}

TEST(PipelineCreationThreads, CreateOnThreadsNamedForThemAndFinishWaitsForThem) {
  std::mutex mutex;
  std::set<std::string> names;
  std::atomic<bool> started = false;
  std::atomic<bool> release = false;
  std::atomic<int> done = 0;
  PipelineCreationThreads threads(2, [&](const auto&) {
    // Linux allows 15 characters and a terminator, which "Vulkan Pipeline" fills exactly.
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    {
      const std::lock_guard lock(mutex);
      names.insert(name.data());
    }
    started = true;
    while (!release) std::this_thread::yield();
    ++done;
  });
  ASSERT_EQ(threads.thread_count(), 2u);

  // A creation that a thread holds is waited for, not taken over.
  threads.Enqueue({});
  while (!started) std::this_thread::yield();
  // The releaser runs beside `Finish`, which can't return before the flag is set because the one
  // creation is already held by a thread.
  std::thread releaser([&] { release = true; });
  threads.Finish();
  EXPECT_EQ(done, 1);
  releaser.join();

  // `Finish` is not called for these, so the test's own thread can't make any and its name stays
  // out of the set. `IsBusy` must hold until the last creation has ended, or the count would fall
  // short of 1 + 6.
  for (int i = 0; i < 6; ++i) threads.Enqueue({});
  while (threads.IsBusy()) std::this_thread::yield();
  EXPECT_EQ(done, 7);
  EXPECT_THAT(names, testing::ElementsAre("Vulkan Pipeline"));
}

}  // namespace
}  // namespace qor::graphics::vulkan

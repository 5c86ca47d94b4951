// Whatever views take over a tile, a dump must find the same words in it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "qor/graphics/draw/edram_geometry.h"
#include "tests/support/log_capture.h"
#include "tests/support/newer_driver.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_targets/target_rig.h"

namespace qor::graphics::vulkan {
namespace {

using enum xenos::ColorRenderTargetFormat;
using enum xenos::DepthRenderTargetFormat;
using enum xenos::MsaaSamples;
using test::EdramView;
using test::TargetRig;
using Words = std::vector<uint32_t>;

// The painted tiles pass the end of EDRAM.
constexpr uint32_t kFirstTile = 2045;
// From tile 2045 the first row fills 2045 to 2047, and the second wraps round to tiles 0 to 2 of
// the 2048 in EDRAM.
constexpr uint32_t kPitch = 3;
constexpr uint32_t kRows = 2;
constexpr uint32_t kTiles = kPitch * kRows;

// With the 24-bit unorm format hidden, depth words have to come back bit for bit. The one test on
// the plain base lets them differ by one depth code.
struct ExactDevice : test::VulkanTestDevice {
  ExactDevice() { test::HideUnormDepth(provider().instance()); }
};

// Rebuilds the words a dump should hold, tile after tile and row by row within a tile. With 1280
// words to a tile, word 5201 lies in tile 4, in the middle of the second row, at its column 1 and
// row 1: x = 80 + 1 = 81 and y = 16 + 1 = 17. With four samples that is sample 3 of pixel (40, 8).
Words PaintedTiles(const TargetRig& rig, xenos::MsaaSamples samples) {
  const uint32_t width = 80 * rig.scale.width;
  const uint32_t height = 16 * rig.scale.height;
  const bool is_native = rig.cache.msaa_2x_attachments_supported();
  Words words;
  for (uint32_t i = 0; i < kTiles * rig.tile_words; ++i) {
    const uint32_t tile = i / rig.tile_words;
    const uint32_t x = tile % kPitch * width + i % width;
    const uint32_t y = tile / kPitch * height + i / width % height;
    // In Vulkan's standard positions the upper of two samples is number 1, so even rows take 1 and
    // odd rows 0. Without two-sample attachments, samples 0 and 3 serve as the upper and the
    // lower.
    const uint32_t sample_of_two = is_native ? 1 - y % 2 : 3 * (y % 2);
    words.push_back(samples == k1X   ? TargetRig::PaintedWord(x, y, 0)
                    : samples == k2X ? TargetRig::PaintedWord(x, y / 2, sample_of_two)
                                     : TargetRig::PaintedWord(x / 2, y / 2, y % 2 * 2 + x % 2));
  }
  return words;
}

testing::AssertionResult SameWords(const Words& actual, const Words& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // Sizes are compared before the search, because mismatch could otherwise stop at the end of one
  // range, where there is no word to dereference.
  if (actual.size() != expected.size()) return testing::AssertionFailure() << "no dump";
  const auto [found, wanted] = std::ranges::mismatch(actual, expected);
  return testing::AssertionFailure()
         << fmt::format("word {} is {:08X}, not {:08X}", found - actual.begin(), *found, *wanted);
}

// Binds the view over enough rows to reach the last painted tile and draws nothing, so the words
// change owner but not value. From base 2043 the painted tiles start 2 tiles in and end at 8,
// which takes 3 rows at a pitch of 3.
void TakeOverPaintedTiles(TargetRig& rig, const EdramView& view) {
  const uint32_t end = edram::TileDistance(view.key.base_tiles, kFirstTile) + kTiles;
  ASSERT_TRUE(rig.Bind({view}, DivRoundUp(end, view.key.GetPitchTiles())));
}

// The dump is checked before any view is bound, so that a later mismatch can be laid to a
// take-over. Each view takes the tiles from the one before it, so the order of the views decides
// which pairs are tried.
void ExpectWordsSurvive(TargetRig& rig, xenos::MsaaSamples painted,
                        std::span<const EdramView> views) {
  ASSERT_TRUE(rig.Bind({{k_8_8_8_8, painted, kFirstTile, kPitch}}, kRows));
  rig.Paint();
  const Words expected = PaintedTiles(rig, painted);
  ASSERT_TRUE(SameWords(rig.Dump(kFirstTile, kTiles), expected));
  for (const EdramView& view : views) {
    TakeOverPaintedTiles(rig, view);
    ASSERT_TRUE(SameWords(rig.Dump(kFirstTile, kTiles), expected))
        << "view " << &view - views.data() << ", " << view.key.GetFormatName();
  }
}

// Every exact format, and every pair of sample counts, widths and kinds, follows another.
const EdramView kEveryView[] = {
    {k_8_8_8_8, k4X, 2040, 4},       {k_8_8_8_8_GAMMA, k2X, 2045, 2},
    {k_8_8_8_8, k1X, 2043, 7},       {k_2_10_10_10_FLOAT, k2X, 2044, 3},
    {k_16_16_16_16, k2X, 2042, 2},   {k_32_32_FLOAT, k4X, 2045, 1},
    {k_16_16, k4X, 2041, 5},         {k_16_16_16_16_FLOAT, k1X, 2044, 2},
    {kD24S8, k4X, 2043, 3},          {kD24FS8, k1X, 2045, 4},
    {kD24FS8, k2X, 2040, 6},         {k_32_32_FLOAT, k4X, 2044, 3},
    {k_16_16_FLOAT, k1X, 2045, 1},   {kD24S8, k1X, 2042, 2},
    {k_32_FLOAT, k4X, 2045, 3},      {kD24FS8, k4X, 2044, 2},
    {k_8_8_8_8_GAMMA, k1X, 2041, 3}, {kD24S8, k2X, 2045, 5},
    {k_8_8_8_8, k2X, 2044, 4},
};

// The kD24FS8 view comes twice with a 64-bit colour view between, so a key that has lost the tiles
// takes them back.
const EdramView kSomeViews[] = {
    {kD24S8, k4X, 2043, 3},  {kD24FS8, k2X, 2040, 6},   {k_16_16_16_16, k2X, 2042, 2},
    {kD24FS8, k2X, 2040, 6}, {k_8_8_8_8, k4X, 2045, 2},
};

void ExpectWordsSurviveEveryView() {
  ExactDevice gpu;
  TargetRig rig(gpu.device());
  ExpectWordsSurvive(rig, k1X, kEveryView);
}

TEST(TransferTest, WordsSurviveEveryView) { ExpectWordsSurviveEveryView(); }
TEST(TransferNewerDriverTest, WordsSurviveEveryView) {
  if (!test::RunHereOnTheNewerDriver()) return;
  ExpectWordsSurviveEveryView();
}

TEST(TransferTest, WordsSurviveWithoutStencilExportOrSampleShadingInRenderPasses) {
  test::ScopedFlag render_passes("vulkan_dynamic_rendering", "false");
  ExactDevice gpu;
  // Both are switched off before the rig is built on the device, so that nothing it sets up can
  // count on them.
  gpu.device().extensions().EXT_shader_stencil_export = false;
  gpu.device().properties().sampleRateShading = false;
  TargetRig rig(gpu.device());
  ExpectWordsSurvive(rig, k2X, kSomeViews);
}

TEST(TransferTest, WordsSurviveAtAResolutionScale) {
  ExactDevice gpu;
  // Stretching one axis at a time exposes a mix-up of width and height: a tile is 160 by 16 words
  // in the first round and 80 by 32 in the second.
  for (const VkExtent2D scale : {VkExtent2D{2, 1}, VkExtent2D{1, 2}}) {
    TargetRig rig(gpu.device(), scale);
    ExpectWordsSurvive(rig, k4X, kSomeViews);
  }
}

TEST(TransferTest, WordsSurviveLinearGammaStorage) {
  test::ScopedFlag linear("gamma_render_target_as_unorm16", "true");
  ExactDevice gpu;
  TargetRig rig(gpu.device());
  ASSERT_TRUE(rig.cache.IsGammaFormatHostStorageSeparate());
  // The first view differs from the painted target in format alone, so the words must pass into
  // the separate gamma storage. The fourth repeats its key after others have held the tiles.
  const EdramView views[] = {{k_8_8_8_8_GAMMA, k1X, kFirstTile, kPitch},
                             {k_8_8_8_8_GAMMA, k4X, 2044, 2},
                             {k_32_32_FLOAT, k1X, 2045, 2},
                             {k_8_8_8_8_GAMMA, k1X, kFirstTile, kPitch},
                             {k_8_8_8_8, k1X, kFirstTile, kPitch}};
  ExpectWordsSurvive(rig, k1X, views);
}

TEST(TransferTest, WordsSurviveTheHostsOwn24BitDepthToWithinOneCode) {
  test::VulkanTestDevice gpu;
  TargetRig rig(gpu.device());
  ASSERT_TRUE(rig.cache.config().d24_unorm_supported);
  ExpectWordsSurvive(rig, k1X, {});
  TakeOverPaintedTiles(rig, {kD24S8, k4X, 2043, 3});
  // Stencil is the low 8 bits, so 0x100 is one depth code up with the stencil intact: 12345678 may
  // come back as 12345778, but not as 12345578 or 12345679.
  EXPECT_TRUE(std::ranges::equal(rig.Dump(kFirstTile, kTiles), PaintedTiles(rig, k1X),
                                 [](uint32_t a, uint32_t b) { return a == b || a == b + 0x100; }));
}

// A dump shows 24 bits of depth and cannot tell whether the host kept finer ones. The proof is a
// second paint that passes only where depth is equal: its words in another colour target mean that
// the depth survived, zeros that it was replaced.
TEST(TransferTest, HostDepthKeepsItsPrecisionWhereTheBitsComeBackUnchanged) {
  ExactDevice gpu;
  TargetRig rig(gpu.device());
  for (const xenos::MsaaSamples samples : {k1X, k2X, k4X}) {
    const EdramView depth(kD24FS8, samples, kFirstTile, kPitch);
    const EdramView as_color(k_8_8_8_8, k1X, kFirstTile, kPitch);
    const EdramView passed(k_8_8_8_8, samples, 100, kPitch);
    ASSERT_TRUE(rig.Bind({depth}, kRows));
    rig.Paint();

    // The depth comes back from the target itself, then goes to and from another that kept it.
    TakeOverPaintedTiles(rig, as_color);
    TakeOverPaintedTiles(rig, depth);
    TakeOverPaintedTiles(rig, {kD24S8, k1X, kFirstTile, kPitch});
    TakeOverPaintedTiles(rig, {kD24FS8, k4X, 2044, 2});
    TakeOverPaintedTiles(rig, as_color);
    // The first row of tiles is overwritten as colour.
    ASSERT_TRUE(rig.Bind({as_color}, 1));
    rig.Paint();

    // Clears without copying, so that a word that fails the depth test reads as zero and not as
    // what an earlier round of the loop painted there.
    rig.Select(passed);
    ASSERT_TRUE(rig.Resolve(
        {0, 0, 240, 32},
        reg::RB_COPY_CONTROL{.color_clear_enable = 1, .copy_command = xenos::CopyCommand::kNull}));
    ASSERT_TRUE(rig.Bind({depth, passed}, kRows));
    rig.Paint(/*where_depth_is_equal=*/true);

    const uint32_t row_words = kPitch * rig.tile_words;
    Words expected = PaintedTiles(rig, samples);
    // The row overwritten as colour fails the equal test and stays cleared. With 1280 words to a
    // tile that is the first 3840 words.
    std::fill_n(expected.begin(), row_words, 0);
    EXPECT_TRUE(SameWords(rig.Dump(100, kTiles), expected));
    expected = PaintedTiles(rig, k1X);
    expected.resize(row_words);
    EXPECT_TRUE(SameWords(rig.Dump(kFirstTile, kPitch), expected));
  }
}

// The descriptor sets and push constants that reach the device while it lives, by bind point and
// by stage.
class BindingRecorder {
 public:
  struct Push {
    VkShaderStageFlags stages;
    uint32_t offset;
  };

  // Hooks two entries of the device's function table. The table is copied first because the hooks
  // call on through the copy; taken later, it would hold the hooks themselves and they would
  // recurse. The hooks are plain function pointers with static records, so only one recorder may
  // live at a time.
  explicit BindingRecorder(ui::vulkan::DeviceFunctions& functions) : functions_(functions) {
    real_ = functions;
    sets_ = {};
    pushes_.clear();
    functions.vkCmdBindDescriptorSets = BindSets;
    functions.vkCmdPushConstants = PushConstants;
  }
  ~BindingRecorder() {
    functions_.vkCmdBindDescriptorSets = real_.vkCmdBindDescriptorSets;
    functions_.vkCmdPushConstants = real_.vkCmdPushConstants;
  }

  static const std::vector<VkDescriptorSet>& sets(VkPipelineBindPoint point) {
    return sets_[point == VK_PIPELINE_BIND_POINT_COMPUTE];
  }
  static size_t CountPushes(VkShaderStageFlags stages, std::optional<uint32_t> offset = {}) {
    return std::ranges::count_if(pushes_, [&](const Push& push) {
      return push.stages == stages && (!offset || push.offset == *offset);
    });
  }

 private:
  static void BindSets(VkCommandBuffer commands, VkPipelineBindPoint point, VkPipelineLayout layout,
                       uint32_t first, uint32_t count, const VkDescriptorSet* sets,
                       uint32_t offset_count, const uint32_t* offsets) {
    std::vector<VkDescriptorSet>& bound = sets_[point == VK_PIPELINE_BIND_POINT_COMPUTE];
    bound.insert(bound.end(), sets, sets + count);
    real_.vkCmdBindDescriptorSets(commands, point, layout, first, count, sets, offset_count,
                                  offsets);
  }
  static void PushConstants(VkCommandBuffer commands, VkPipelineLayout layout,
                            VkShaderStageFlags stages, uint32_t offset, uint32_t size,
                            const void* values) {
    pushes_.push_back({stages, offset});
    real_.vkCmdPushConstants(commands, layout, stages, offset, size, values);
  }

  static inline ui::vulkan::DeviceFunctions real_;
  // Graphics, compute.
  static inline std::array<std::vector<VkDescriptorSet>, 2> sets_;
  static inline std::vector<Push> pushes_;
  ui::vulkan::DeviceFunctions& functions_;
};

// Sorts first because unique drops only neighbouring repeats: {7, 3, 7} becomes {3, 7, 7} and
// counts as 2. The parameter is a copy, so the recorded order stays.
size_t CountDistinct(std::vector<VkDescriptorSet> sets) {
  std::ranges::sort(sets);
  return std::ranges::distance(sets.begin(), std::ranges::unique(sets).begin());
}

TEST(TransferTest, AGroupSendsOnlyTheBindingsThatChanged) {
  ExactDevice gpu;
  if (!gpu.device().extensions().EXT_shader_stencil_export) GTEST_SKIP() << "no stencil export";
  TargetRig rig(gpu.device());
  const EdramView depth(kD24FS8, k1X, kFirstTile, kPitch);
  ASSERT_TRUE(rig.Bind({{k_8_8_8_8, k1X, kFirstTile, kPitch}}, kRows));
  rig.Paint();
  TakeOverPaintedTiles(rig, depth);
  // A row of tiles to each of two colour targets, while the host depth stays with the depth target.
  ASSERT_TRUE(rig.Bind({{k_8_8_8_8, k1X, kFirstTile, kPitch}}, 1));
  ASSERT_TRUE(rig.Bind({{k_32_FLOAT, k1X, edram::WrapTile(kFirstTile + kPitch), kPitch}}, 1));
  // Finishes the setup's work before the recorder exists, so that the counts cover only the
  // transfers back into the depth target.
  rig.Finish();
  {
    BindingRecorder recorder(gpu.device().functions());
    ASSERT_TRUE(rig.Bind({depth}, kRows));
    rig.Finish();
    // Both sources' groups read the host depth parked in the EDRAM buffer: its set and its address
    // are sent once, each source's set and address once.
    const auto& sets = BindingRecorder::sets(VK_PIPELINE_BIND_POINT_GRAPHICS);
    EXPECT_EQ(sets.size(), 3u);
    EXPECT_EQ(CountDistinct(sets), 3u);
    EXPECT_EQ(BindingRecorder::CountPushes(VK_SHADER_STAGE_FRAGMENT_BIT), 3u);
  }
  EXPECT_TRUE(SameWords(rig.Dump(kFirstTile, kTiles), PaintedTiles(rig, k1X)));
}

TEST(TransferTest, ADumpOfTwoTargetsBindsTheEdramAndTheirPitchOnce) {
  ExactDevice gpu;
  TargetRig rig(gpu.device());
  ASSERT_TRUE(rig.Bind({{k_8_8_8_8, k1X, kFirstTile, kPitch}}, kRows));
  rig.Paint();
  // The second row goes to another target of the same pitch.
  ASSERT_TRUE(rig.Bind({{k_8_8_8_8, k1X, edram::WrapTile(kFirstTile + kPitch), kPitch}}, 1));
  rig.Finish();
  BindingRecorder recorder(gpu.device().functions());
  EXPECT_TRUE(SameWords(rig.Dump(kFirstTile, kTiles), PaintedTiles(rig, k1X)));
  const auto& sets = BindingRecorder::sets(VK_PIPELINE_BIND_POINT_COMPUTE);
  // One set for the EDRAM buffer and one for each of the two sources.
  EXPECT_EQ(sets.size(), 3u);
  EXPECT_EQ(CountDistinct(sets), 3u);
  EXPECT_EQ(BindingRecorder::CountPushes(VK_SHADER_STAGE_COMPUTE_BIT, 0), 1u);
}

TEST(RenderTargetTest, RefusesWhatIsNoFormatOrSampleCount) {
  ExactDevice gpu;
  TargetRig rig(gpu.device());
  test::LogCapture log;
  // An unknown format is logged and dropped, and the bind succeeds without attachments. An unknown
  // sample count fails the bind, and the key made from word 3 gets no render pass.
  EXPECT_TRUE(rig.Bind({{static_cast<xenos::ColorRenderTargetFormat>(9), k1X, 0, 2}}, 1));
  EXPECT_FALSE(rig.cache.last_update_render_pass_key().HasAttachments());
  EXPECT_TRUE(log.Has("Unknown color render target format 9"));
  EXPECT_FALSE(rig.Bind({{k_8_8_8_8, static_cast<xenos::MsaaSamples>(3), 0, 2}}, 1));
  EXPECT_EQ(rig.cache.GetHostRenderTargetsRenderPass(FromWord<RenderPassKey>(3)), nullptr);
}

TEST(RenderTargetTest, DrawsAgainAfterTheCacheIsCleared) {
  test::ScopedFlag render_passes("vulkan_dynamic_rendering", "false");
  ExactDevice gpu;
  TargetRig rig(gpu.device());
  // One view is enough to make the cache build what a transfer needs. The second run uses the same
  // rig, so it has to build again whatever the clear dropped.
  ExpectWordsSurvive(rig, k1X, std::span(kSomeViews).first(1));
  rig.cache.ClearCache();
  ExpectWordsSurvive(rig, k1X, std::span(kSomeViews).first(1));
}

}  // namespace
}  // namespace qor::graphics::vulkan

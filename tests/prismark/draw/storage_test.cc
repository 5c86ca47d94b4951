/*
 * Checks that shaders, translations and pipelines stored in one run are there for the next, and
 * that a cut, outdated or foreign file costs only what it cannot supply. The first tests use a
 * file built byte by byte, the save schedule alone, or the loading of translations; the StoredRuns
 * tests draw a scene, change the files where needed, restart and count what is prepared. The
 * Vulkan function at the end answers in front of the driver, and a flag makes it hide one depth
 * format.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <vulkan/vulkan_core.h>

#include <atomic>

#include "prismark/device/host_formats.h"
#include "prismark/draw/pipelines/stored_pipelines.h"
#include "prismark/draw/pipelines/stored_progress.h"
#include "qor/base/file.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace prismark {
namespace {

using namespace qor::graphics;

// While one lives, the device offers nothing of D24_UNORM_S8_UINT.
std::atomic<bool> g_without_unorm24_depth = false;
// Only one may live at a time, since the destructor clears the flag whatever else is alive. It has
// to be made before the restart that is to miss the format.
struct WithoutUnorm24Depth {
  WithoutUnorm24Depth() { g_without_unorm24_depth = true; }
  ~WithoutUnorm24Depth() { g_without_unorm24_depth = false; }
};

// A shader at 16, a translation at 38 and a pipeline at 56.
std::vector<uint8_t> FileByHand() {
  qor::BinaryWriter out(std::endian::little);
  out.Text("PMPS");
  for (const uint32_t word : {2, 96, 0}) out.U32(word);
  out.Text("S\1");
  out.U32(2);
  out.U64(0x1111);
  out.Text("abcdefgh");
  out.Text("T\1");
  for (const uint64_t field : {0x1111, 0x22}) out.U64(field);
  out.Text("P");
  for (const uint64_t field : {0x33, 0x44, 0x1111, 0x22}) out.U64(field);
  out.Zeros(96);
  // Offsets count from the start of the 96 bytes of state: the depth format at 24, the depth bias
  // at 52 and the first write mask at 67. They have to follow any change in PipelineState's
  // layout.
  out.Patch<uint16_t>(out.size() - 96 + 24, 45);
  out.Patch<int32_t>(out.size() - 96 + 52, -8);
  out.Patch<uint8_t>(out.size() - 96 + 67, 3);
  return out.Take();
}

TEST(PipelineStorage, ReadsAndWritesTheFormatAndKeepsWholeRecords) {
  const test::TempDir folder;
  const std::vector<uint8_t> file = FileByHand();
  storage::Records whole;
  ASSERT_EQ(storage::ReadRecords(file, whole), file.size());
  const PipelineState& state = whole.pipelines.at(0).state;
  EXPECT_EQ(state.depth_format, gfx::Format::D24_UNORM_S8_UINT);
  EXPECT_EQ(state.depth_bias, -8);
  EXPECT_EQ(state.blend[0].write_mask, 3);

  for (size_t length = 0; length <= file.size(); ++length) {
    const auto path = folder.Write("cut.pipelines", std::span(file).first(length));
    PipelineStorage storage;
    storage::Records records;
    ASSERT_TRUE(storage.Open(path, records));
    // Cut at 100, for example, the file yields the shader and the translation. The 44 bytes of the
    // torn pipeline after them must go before it is added again, or the files would differ below.
    EXPECT_EQ(records.shaders.size() + records.translations.size() + records.pipelines.size(),
              (length >= 38) + (length >= 56) + (length == file.size()));
    // Adding all again writes exactly what was lost.
    storage.AddShader(1, 0x1111, whole.shaders[0].dwords);
    storage.AddTranslation(1, 0x1111, 0x22);
    storage.AddPipeline(whole.pipelines[0]);
    storage.Flush();
    ASSERT_EQ(qor::ReadFile(path), file) << length;
  }
}

TEST(PipelineStorage, StartsAgainOnAnotherVersionAndSurvivesAHugeCount) {
  const test::TempDir folder;
  const test::LogCapture log;
  // Byte 4 belongs to the version. Byte 21 is the top of the shader's dword count, which becomes
  // 0x40000002; times four that is 0x100000008, which in 32 bits would wrap round to the true 8
  // bytes.
  for (const auto& [offset, message] : {std::pair{4, "another version"}, {21, "cut short"}}) {
    std::vector<uint8_t> file = FileByHand();
    file[offset] = 0x40;
    const auto path = folder.Write("bad.pipelines", file);
    storage::Records records;
    EXPECT_TRUE(PipelineStorage().Open(path, records));
    // Only the header is left. In the second case the broken record is the first, so no whole one
    // stands before it.
    EXPECT_EQ(qor::FileSize(path), 16);
    EXPECT_EQ(log.Count(message), 1);
  }
}

TEST(SaveSchedule, WaitsForQuietAndSpacesSavesUnlessOneFailed) {
  SaveSchedule schedule;
  const auto frames_until_due = [&] {
    // Starts at 1 to count the call that reports a save as due. A result of 20000 means that none
    // fell due.
    int frames = 1;
    while (frames < 20000 && !schedule.EndFrame(true)) ++frames;
    schedule.NoteSave();
    return frames;
  };
  schedule.NoteNewPipeline(true);
  EXPECT_EQ(frames_until_due(), 600);
  schedule.NoteNewPipeline(true);
  EXPECT_EQ(frames_until_due(), 18000);
  // A failed save lifts the long gap, so that only the quiet time has to pass again. After the
  // next save nothing is new, and none falls due.
  schedule.NoteFailedSave();
  EXPECT_EQ(frames_until_due(), 600);
  EXPECT_EQ(frames_until_due(), 20000);
}

TEST(StoredTranslations, APixelShaderThatReadsItsPositionTakesThisRunsTexelCentre) {
  using ShaderType = ShaderCache::ShaderType;
  const test::TempDir folder;
  test::DrawRig rig;
  const GuestProgram program = test::DrawRig::Assemble("alloc colors; mov oC0, c0");
  // Stored with the centre bit off, so loading has to set it in the run that uses texel centres.
  SpirvModification reads_position;
  reads_position.pixel.param_gen_enable = 1;
  SpirvModification centred;
  centred.pixel.param_gen_texel_centre = 1;
  {
    // The block closes this storage before StoredPipelines opens the same file.
    PipelineStorage storage;
    storage::Records records;
    ASSERT_TRUE(storage.Open(folder / "run.pipelines", records));
    storage.AddShader(1, program.hash, program.words);
    storage.AddTranslation(1, program.hash, reads_position.value);
    storage.AddTranslation(1, program.hash, centred.value);
    storage.Flush();
  }
  gfx::RenderDevice* device = rig.device.render_device();
  for (const bool texel_centre : {true, false}) {
    ShaderCache shaders(device, 1, 1);
    PipelineCache pipelines(device, {});
    StoredPipelines stored(device, shaders, pipelines, folder / "run", texel_centre);
    ASSERT_TRUE(stored.OpenStorage());
    const ShaderCache::GuestShader* shader = shaders.Find(ShaderType::kPixel, program.hash);
    ASSERT_NE(shader, nullptr);
    SpirvModification this_run = reads_position;
    this_run.pixel.param_gen_texel_centre = texel_centre;
    SpirvModification other_run = reads_position;
    other_run.pixel.param_gen_texel_centre = !texel_centre;
    EXPECT_NE(shader->GetTranslation(this_run.value), nullptr) << texel_centre;
    EXPECT_EQ(shader->GetTranslation(other_run.value), nullptr) << texel_centre;
    // One that does not read its position keeps the bit as stored.
    EXPECT_NE(shader->GetTranslation(centred.value), nullptr) << texel_centre;
  }
}

class StoredRuns : public testing::Test {
 protected:
  void DrawScene() {
    // Resets the depth state that an earlier call left. Otherwise the fill would inherit its depth
    // test and the scene would not need the same two pipelines each time.
    rig_.regs.Set(reg::RB_DEPTHCONTROL());
    EXPECT_TRUE(rig_.Fill());
    rig_.DepthTest(xenos::CompareFunction::kLess);
    EXPECT_TRUE(rig_.Draw(xenos::PrimitiveType::kRectangleList, rig_.Strip(0, 0, 4, 4)));
  }
  void RestartAndPrepare(uint32_t pipelines) {
    const test::LogCapture log;
    rig_.Restart();
    ASSERT_TRUE(test::WaitUntil([&] { return rig_.EndFrame(), log.Has("pipelines compiled"); }));
    std::array<uint32_t, 4> progress{};
    StoredPipelineProgress(&progress[0], &progress[1], &progress[2], &progress[3]);
    // A record that is dropped counts in neither of the first two numbers, so they show how many
    // stored pipelines were accepted and made.
    EXPECT_THAT(progress, testing::ElementsAre(pipelines, pipelines, 1, 1));
  }

  // Declared first, because rig_ takes its path from it and must be gone before the folder is.
  test::TempDir folder_;
  test::DrawRig rig_{{.storage_base = folder_ / "new/TITLE"}};
  const std::filesystem::path file_ = folder_ / "new/TITLE.pipelines";
};

TEST_F(StoredRuns, SecondRunHasEveryPipelineAndAppendsNothing) {
  DrawScene();
  // Lets the quiet time of SaveSchedule pass, so that a save falls due before the restart.
  for (uint32_t i = 0; i < SaveSchedule::kQuietFrames; ++i) rig_.path->EndFrame();
  const auto first = qor::ReadFile(file_);
  RestartAndPrepare(2);
  EXPECT_TRUE(qor::IsFile(folder_ / "new/TITLE.vkcache"));
  rig_.settings().offscreen_wait = false;
  DrawScene();
  EXPECT_EQ(rig_.EndFrame().pipelines.count, 0);
  EXPECT_EQ(qor::ReadFile(file_), first);
}

TEST_F(StoredRuns, RecordsOutOfRangeAndAForeignCacheAreLeftOut) {
  DrawScene();
  rig_.EndFrame();
  PipelineStorage storage;
  storage::Records records;
  ASSERT_TRUE(storage.Open(file_, records));
  storage.AddShader(7, 1, records.shaders[0].dwords);
  storage.AddTranslation(0, records.shaders[0].hash, uint64_t{3} << 32);
  // The host vertex shader type, the interpolators, formats, counts and enumerations.
  for (const size_t offset : {8, 12, 32 + 16, 32 + 24, 32 + 26, 32 + 27, 32 + 28, 32 + 29, 32 + 35,
                              32 + 36, 32 + 61, 32 + 63, 32 + 67}) {
    // A fresh copy for each offset gives every record a single bad byte, so no check can hide
    // behind another. The first 32 bytes are the hashes and modifications; the state follows.
    auto bytes = std::bit_cast<std::array<uint8_t, 128>>(records.pipelines[0]);
    bytes[offset] = 0xE3;
    storage.AddPipeline(std::bit_cast<storage::PipelineRecord>(bytes));
  }
  storage.Flush();
  folder_.Write("new/TITLE.vkcache", std::string(500, 'x'));
  RestartAndPrepare(2);
  DrawScene();
}

TEST_F(StoredRuns, AStoredUnorm24DepthIsMadeInFloatsOnADeviceWithoutIt) {
  DrawScene();
  rig_.EndFrame();
  storage::Records records;
  ASSERT_TRUE(PipelineStorage().Open(file_, records));
  ASSERT_EQ(records.pipelines.size(), 2u);
  // Without this the pipelines as first stored would stay in the file beside the changed ones.
  std::filesystem::remove(file_);
  {
    PipelineStorage storage;
    storage::Records none;
    ASSERT_TRUE(storage.Open(file_, none));
    for (const auto& shader : records.shaders)
      storage.AddShader(shader.type, shader.hash, shader.dwords);
    for (const auto& translation : records.translations) {
      storage.AddTranslation(translation.type, translation.hash, translation.modification);
    }
    for (storage::PipelineRecord pipeline : records.pipelines) {
      pipeline.state.depth_format = gfx::Format::D24_UNORM_S8_UINT;
      storage.AddPipeline(pipeline);
    }
    storage.Flush();
  }
  const auto stored = qor::ReadFile(file_);

  const WithoutUnorm24Depth without;
  // Makes sure that the function below is the one that answers; with the driver's own support the
  // test would prove nothing.
  ASSERT_FALSE(DepthUnorm24Supported(rig_.device.render_device()));
  // Dropped as unusable, they would count neither as queued nor as done.
  RestartAndPrepare(2);
  // The format is replaced only in memory, and the file keeps the stored one.
  EXPECT_EQ(qor::ReadFile(file_), stored);
}

}  // namespace
}  // namespace prismark

// Stands in front of the driver's answer, so that the device can lack a format.
extern "C" VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFormatProperties(
    VkPhysicalDevice device, VkFormat format, VkFormatProperties* properties) {
  // RTLD_NEXT finds the definition that comes after this one, which is the real function. The
  // lookup is done once, at the first call.
  static const auto driver = reinterpret_cast<PFN_vkGetPhysicalDeviceFormatProperties>(
      dlsym(RTLD_NEXT, "vkGetPhysicalDeviceFormatProperties"));
  driver(device, format, properties);
  // Has to come after the driver's call, which would fill the structure again. Clearing it takes
  // away the linear, optimal and buffer features alike.
  if (prismark::g_without_unorm24_depth && format == VK_FORMAT_D24_UNORM_S8_UINT) *properties = {};
}

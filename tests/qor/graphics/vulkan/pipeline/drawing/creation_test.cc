// Creating pipelines in the background and from the storage files, in the plug-in.
#include <gmock/gmock.h>
#include <xxhash.h>

#include <atomic>

#include "qor/base/binary_writer.h"
#include "qor/base/file.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vulkan_backend/scene.h"
#include "tests/support/wait.h"

namespace qor::graphics {
namespace {

using test::Scene;
using test::VulkanBackend;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kTitleId = 0xAB12;
constexpr std::string_view kCreation = "Creating graphics pipeline state";

// Two pipelines of the same two shaders.
Scene& DrawTwoStates(Scene& scene) {
  scene.Clear(0).Color(kRed).Rectangle(0, 0, 8, 8);
  // Three corners stand for a whole rectangle, so this covers 64 pixels next to the 64 of the one
  // above: the 128 that the tests count.
  return scene.Draw(xenos::PrimitiveType::kRectangleList, {{8, 8}, {16, 8}, {8, 16}});
}

TEST(BackgroundPipelines, TheFirstFrameIsSkippedAndTheNextIsWhole) {
  VulkanBackend backend({.flags = {{"async_shader_compilation", "true"}}});
  Scene scene(backend);
  DrawTwoStates(scene).Resolve().Present().Run();
  // A thread that is quick enough may have had the pipelines ready for their draws.
  const auto first = backend.Capture();
  // Either no picture at all or a whole one. A count of 64 would be a frame shown with one of its
  // draws missing.
  EXPECT_TRUE(!first || first->Count(kRed) == 128);
  EXPECT_EQ(DrawTwoStates(scene).Show().Count(kRed), 128u);
}

PFN_vkCreateGraphicsPipelines real_create_pipelines;
// Creations to let through before one fails.
std::atomic<int> creations_until_failure = -1;

VkResult CreatePipelinesOrFail(VkDevice device, VkPipelineCache cache, uint32_t count,
                               const VkGraphicsPipelineCreateInfo* infos,
                               const VkAllocationCallbacks* allocator, VkPipeline* pipelines) {
  // The old value is compared, so 0 fails the next call and 1 the one after it. Below 0 it only
  // moves further away, and every call goes through. It is atomic because creation threads come
  // here too.
  if (creations_until_failure-- == 0) return VK_ERROR_OUT_OF_HOST_MEMORY;
  return real_create_pipelines(device, cache, count, infos, allocator, pipelines);
}

TEST(BackgroundPipelines, AFailureFailsTheDrawAndTheNextDrawTriesAgain) {
  const test::LogCapture log;
  VulkanBackend backend({.alter_device = [](ui::vulkan::VulkanDevice& device) {
    real_create_pipelines =
        std::exchange(device.functions().vkCreateGraphicsPipelines, CreatePipelinesOrFail);
  }});
  Scene scene(backend);
  // A frame before any failure is armed, so that the pipelines it needs already exist and the
  // failure falls on the draw under test.
  scene.Clear(0).Color(kRed).Show();

  creations_until_failure = 0;
  scene.Rectangle(0, 0, 2, 2).Rectangle(4, 4, 8, 8);
  // The first rectangle is lost with its 4 pixels. The second has the same state and tries again,
  // which gives 4 x 4 pixels.
  EXPECT_EQ(scene.Show().Count(kRed), 16u);
  EXPECT_EQ(log.Count("IssueDraw failed at configure_pipeline"), 1);

  // The placeholder is made, and the pipeline behind it is not; the next draw makes it.
  const test::ScopedFlag async("async_shader_compilation", "true");
  creations_until_failure = 1;
  // The new pixel shader forces a new pipeline, and its swizzle turns red into blue, so the count
  // below can't take in older pixels.
  scene.PixelShader("alloc colors; mov oC0, c0.zyxw").Rectangle(0, 0, 64, 32).Present().Run();
  // One from the first failure and one from this, both with -1, the host memory error that the
  // hook returns.
  EXPECT_EQ(log.Count("vkCreateGraphicsPipelines failed (result=-1,"), 2);
  EXPECT_EQ(scene.Rectangle(0, 0, 64, 32).Show().Count(0x0000FF), 64u * 32);
}

class PipelineStorage : public testing::Test {
 protected:
  static constexpr size_t kHeaderSize = 12;
  // An 8-byte hash and the 58 bytes of the description that it covers.
  static constexpr size_t kRecordSize = 66;

  void Open() { backend_->graphics().InitializeShaderStorage(cache_.path(), kTitleId, true); }

  void Restart() {
    backend_.emplace();
    // Renewed after the old backend is gone, so it holds only what is logged from `Open` on.
    log_.emplace();
    Open();
  }

  // Leaves the backend running: the files must be complete without its help.
  void DrawAndAwaitFiles() {
    Scene scene(*backend_);
    EXPECT_EQ(DrawTwoStates(scene).Show().Count(kRed), 128u);
    // The files are written in the background, so the size is polled until the header and both
    // records are there: 12 + 2 * 66 = 144 bytes.
    ASSERT_TRUE(
        test::WaitUntil([&] { return FileSize(pipelines_) >= kHeaderSize + 2 * kRecordSize; }));
  }

  static Bytes Join(Bytes bytes, std::span<const uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
  }

  test::TempDir cache_;
  const std::filesystem::path shaders_ = cache_.path() / "shaders/shareable/0000AB12.ysh";
  const std::filesystem::path pipelines_ = cache_.path() / "shaders/shareable/0000AB12.fbo.vk.ypso";
  std::optional<test::LogCapture> log_;
  std::optional<VulkanBackend> backend_;
};

TEST_F(PipelineStorage, TheNextRunCreatesAtItsStartWhatThisOneDrewWith) {
  Restart();
  DrawAndAwaitFiles();
  const Bytes shaders = *ReadFile(shaders_), pipelines = *ReadFile(pipelines_);

  EXPECT_THAT(std::span(shaders).first(8), testing::ElementsAreArray("YUSH\x20\x20\x12\x19", 8));
  std::vector<uint64_t> hashes;
  for (size_t at = 8; at != shaders.size();) {
    // A shader is stored as an 8-byte hash, a 4-byte head and its code. The head's low 31 bits
    // count the code's 32-bit words; the top bit is 0 for the first shader here and 1 for the
    // second.
    const uint32_t head = LoadLE<uint32_t>(&shaders.at(at + 8)), size = 4 * (head & 0x7FFFFFFF);
    ASSERT_LE(at + 12 + size, shaders.size());
    EXPECT_EQ(head >> 31, hashes.size());
    hashes.push_back(XXH3_64bits(&shaders[at + 12], size));
    EXPECT_EQ(LoadLE<uint64_t>(&shaders[at]), hashes.back());
    at += 12 + size;
  }
  ASSERT_EQ(hashes.size(), 2u);
  ASSERT_EQ(pipelines.size(), kHeaderSize + 2 * kRecordSize);
  EXPECT_THAT(std::span(pipelines).first(12),
              testing::ElementsAreArray("YUPS\0\0\0\0\x20\x26\x02\x28", 12));
  // Both records name the same two shaders, at the start of the description and 16 bytes into it.
  for (const uint8_t* record : {&pipelines[kHeaderSize], &pipelines[kHeaderSize + kRecordSize]}) {
    EXPECT_EQ(LoadLE<uint64_t>(record), XXH3_64bits(record + 8, 58));
    EXPECT_EQ(LoadLE<uint64_t>(record + 8), hashes[0]);
    EXPECT_EQ(LoadLE<uint64_t>(record + 24), hashes[1]);
  }

  Restart();
  EXPECT_TRUE(log_->Has("Created 2 graphics pipelines from Vulkan storage (2 requested)"));
  DrawAndAwaitFiles();
  // The two made from storage are all there are: the draws found them ready.
  EXPECT_EQ(log_->Count(kCreation), 2);
  backend_.reset();
  // Drawing again with known shaders and pipelines must add nothing to the files, also when the
  // backend closes.
  EXPECT_EQ(ReadFile(shaders_), shaders);
  EXPECT_EQ(ReadFile(pipelines_), pipelines);
}

TEST_F(PipelineStorage, DamageIsCutOffAndWhatCannotBeBuiltIsKept) {
  Restart();
  DrawAndAwaitFiles();
  const Bytes shaders = *ReadFile(shaders_), pipelines = *ReadFile(pipelines_);
  const auto first = [](const Bytes& bytes, size_t size) { return Bytes(&bytes[0], &bytes[size]); };
  const auto changed = [](Bytes bytes, size_t offset) {
    bytes[offset] ^= 1;
    return bytes;
  };
  // The 8-byte file header and the 12 bytes before the code, then the code itself, whose word
  // count lies at 8 + 8.
  const size_t first_shader_end = 20 + 4 * LoadLE<uint32_t>(&shaders[16]);

  BinaryWriter huge(std::endian::little);
  huge.U64(0);
  // A length of almost 8 GiB, far beyond the end of the file; in bytes it is close to the 32-bit
  // limit as well.
  huge.U32(0x7FFFFFFF);
  // Sample code 3, under a good hash.
  Bytes impossible(&pipelines[kHeaderSize], &pipelines[kHeaderSize + kRecordSize]);
  impossible[8 + 32] |= 3;
  // With its hash made to match, the record counts as intact and can be turned down only for what
  // it asks for.
  StoreLE(impossible.data(), uint64_t{XXH3_64bits(&impossible[8], 58)});

  // A tail too short for a record is cut off: 5 bytes are less than a shader's 12, and 65 less
  // than a pipeline's 66. A bad hash drops its record, so a damaged second pipeline leaves 12 + 66
  // = 78 bytes. A damaged header drops all records and is written anew. The intact record that
  // can't be built stays in the file.
  const struct {
    const std::filesystem::path& file;
    Bytes before;
    Bytes after;
  } cases[] = {
      {shaders_, Join(shaders, Bytes(5)), shaders},
      {shaders_, Join(shaders, huge.bytes()), shaders},
      {shaders_, changed(shaders, shaders.size() - 1), first(shaders, first_shader_end)},
      {shaders_, changed(shaders, 4), first(shaders, 8)},
      {pipelines_, Join(pipelines, Bytes(65)), pipelines},
      {pipelines_, changed(pipelines, kHeaderSize + kRecordSize), first(pipelines, 78)},
      {pipelines_, changed(pipelines, 4), first(pipelines, kHeaderSize)},
      {pipelines_, Join(pipelines, impossible), Join(pipelines, impossible)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomic(c.file, c.before));
    Open();
    EXPECT_EQ(ReadFile(c.file), c.after) << &c - cases;
  }
  EXPECT_TRUE(log_->Has("kept 1 descriptions (skipped 0 unsupported, 1 corrupted)"));
  // From the last case: the unsupported record is passed over but doesn't count as damage, unlike
  // the one behind the message above.
  EXPECT_TRUE(log_->Has("kept 2 descriptions (skipped 1 unsupported, 0 corrupted)"));
}

}  // namespace
}  // namespace qor::graphics

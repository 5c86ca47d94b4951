// The renderer's own storage, shipped and prepared from the game's executable, gives the next run
// every pipeline before it draws.
#include <gmock/gmock.h>

#include "prismark/draw/pipelines/stored_progress.h"
#include "prismark/draw/storage/storage_format.h"
#include "qor/base/file.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "varnok/app/info/folders.h"
#include "varnok/files/shaders/shader_prep.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace qor::graphics;

// The guest address of the image's first byte; the addresses in the shader list count from it.
constexpr uint32_t kImageAddress = 0x82000000;

// Makes two draws with different depth state, which need two pipelines; the test below relies on
// that number.
void DrawScene(test::DrawRig& rig) {
  rig.regs.Set(reg::RB_DEPTHCONTROL());
  EXPECT_TRUE(rig.Fill());
  rig.DepthTest(xenos::CompareFunction::kLess);
  EXPECT_TRUE(rig.Draw(xenos::PrimitiveType::kRectangleList, rig.Strip(0, 0, 4, 4)));
}

// What a run that drew the scene has stored.
std::vector<uint8_t> RecordedStorage() {
  const test::TempDir folder;
  {
    // The inner block destroys the rig before the file is read, so the read never meets a renderer
    // that is still running.
    test::DrawRig rig({.storage_base = folder / "TITLE"});
    DrawScene(rig);
    rig.EndFrame();
  }
  return qor::ReadFile(folder / "TITLE.pipelines").value();
}

// The stored shaders, one after the other in the executable, and the list that finds them there.
struct Executable {
  std::vector<uint8_t> image;
  std::string list;
};

// Builds the image and its list together, so each address is the image's size before that shader
// is added. If the first shader has 12 words, it is listed at 82000000 and the next at 82000030.
Executable PlaceShaders(const prismark::storage::Records& records) {
  Executable executable;
  for (const prismark::storage::ShaderRecord& shader : records.shaders) {
    executable.list +=
        fmt::format("{:016x} {} {} xex {:x}\n", shader.hash, shader.type == 1 ? "p" : "v",
                    shader.dwords.size(), kImageAddress + executable.image.size());
    // The words are copied as they lie in memory, without a swap, so the bytes still match the
    // hash in the record.
    const auto bytes = std::as_bytes(std::span(shader.dwords));
    executable.image.insert(executable.image.end(), reinterpret_cast<const uint8_t*>(bytes.data()),
                            reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size()));
  }
  return executable;
}

TEST(PreparedPipelines, AreAllMadeBeforeTheFirstDraw) {
  const std::vector<uint8_t> shipped_storage = RecordedStorage();
  prismark::storage::Records records;
  prismark::storage::ReadRecords(shipped_storage, records);
  // If the recording held fewer pipelines, the checks of the second run would prove little, so the
  // test stops here.
  ASSERT_EQ(records.pipelines.size(), 2u);
  ASSERT_GE(records.shaders.size(), 2u);
  const Executable executable = PlaceShaders(records);

  // The game folder stays empty because the list points each shader at the image, and the cache is
  // new, so none can be there already.
  const test::TempDir shipped, game, cache;
  shipped.Write("varnok-shaders.list", executable.list);
  shipped.Write("sample.pmx", shipped_storage);
  const test::LogCapture log;
  PrepareShaders(shipped.path(), game.path(), cache.path(),
                 {.address = kImageAddress, .bytes = executable.image});
  ASSERT_TRUE(
      log.Has(fmt::format("VN shaders: prepared {} shaders from the game files (0 already "
                          "there, 0 failed)",
                          records.shaders.size())));

  // The rig adds the extension to its base path itself, as "TITLE" becomes "TITLE.pipelines"
  // above, so it is taken off here.
  test::DrawRig rig(
      {.storage_base = fs::path(PipelineStorageFile(cache.path())).replace_extension()});
  // Frames are ended while waiting, though nothing is drawn, so whatever gets compiled comes from
  // the storage and not from a draw.
  ASSERT_TRUE(test::WaitUntil([&] { return rig.EndFrame(), log.Has("pipelines compiled"); }));
  std::array<uint32_t, 4> progress{};
  prismark::StoredPipelineProgress(&progress[0], &progress[1], &progress[2], &progress[3]);
  EXPECT_EQ(progress[0], 2u);
  EXPECT_EQ(progress[1], 2u);

  rig.settings().offscreen_wait = false;
  DrawScene(rig);
  // The same scene as in the recording must find both its pipelines ready; a count above 0 would
  // mean that one was made during the frame.
  EXPECT_EQ(rig.EndFrame().pipelines.count, 0);
}

}  // namespace
}  // namespace varnok

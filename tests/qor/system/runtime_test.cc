/*
 * Takes a runtime from setup through loading an executable to running it, with a small guest image
 * that the fixture builds itself. The fixture puts the hash of that file into the image
 * description, which ties the two together: the unchanged file loads and a changed one is refused.
 * Each test writes the file into a temporary game folder before it loads. A separate test covers
 * the reasons given for unusable GPU plug-ins.
 */
#include "qor/system/runtime.h"

#include <gmock/gmock.h>

#include "qor/base/byte_order.h"
#include "qor/memory/memory.h"
#include "qor/ppc/context.h"
#include "qor/ppc/executable.h"
#include "qor/system/gpu_plugin.h"
#include "qor/system/kernel_state.h"
#include "sample/tools/executable/executable_writer.h"
#include "tests/support/temp_dir.h"

namespace qor {
namespace {

using testing::HasSubstr;

constexpr uint32_t kImageBase = 0x82000000;
constexpr uint32_t kEntryPoint = 0x82001004;

void DoubleFirstWord(PPCContext&, uint8_t* base) {
  StoreBE(base + kImageBase + 4, 2 * LoadBE<uint32_t>(base + kImageBase));
}

constexpr PPCFuncMapping kMappings[] = {{kEntryPoint, DoubleFirstWord}, {0, nullptr}};

class RuntimeTest : public testing::Test {
 protected:
  RuntimeTest() {
    sample::GuestImage guest{.entry_point = kEntryPoint, .bytes = std::vector<uint8_t>(0x2000)};
    // Guest words are big-endian, so byte 3 is the low byte and the first word becomes 21, which
    // the entry point doubles to 42.
    guest.bytes[3] = 21;
    file_ = sample::WriteExecutable(guest);
    std::string error;
    image_.executable_hash = ppc::ParseExecutable(file_, error).value().file_hash;
  }

  std::unique_ptr<Runtime> SetUpRuntime() {
    auto runtime =
        std::make_unique<Runtime>(PathConfig{folder_ / "game", folder_ / "user"}, image_);
    EXPECT_TRUE(runtime->Setup({}));
    return runtime;
  }

  test::TempDir folder_;
  std::vector<uint8_t> file_;
  // The entry point lies in the upper half, 0x82001000 to 0x82002000. The constructor adds the
  // hash.
  PPCImageInfo image_{kImageBase + 0x1000, 0x1000, kImageBase, 0x2000, kMappings};
};

TEST_F(RuntimeTest, LoadsTheExecutableAndRunsItsEntryPoint) {
  folder_.Write("game/Default.XEX", file_);
  auto runtime = SetUpRuntime();
  ASSERT_TRUE(runtime->LoadXexImage()) << runtime->error();
  EXPECT_EQ(system::kernel_state()->title_id(), 0x4E2B7D30u);
  uint8_t* base = runtime->memory()->virtual_membase();
  // The function table follows the 0x2000 bytes of the image, with 8 bytes for each 4-byte guest
  // instruction: the entry point is instruction 1 of its range, hence offset 8.
  EXPECT_EQ(LoadLE<PPCFunc*>(base + kImageBase + 0x2000 + 8), DoubleFirstWord);

  const auto thread = runtime->PrepareModuleLaunch();
  // The thread is created suspended, so this wait has to time out.
  EXPECT_FALSE(thread->Wait(std::chrono::milliseconds(20)));
  thread->Resume();
  thread->Wait();
  EXPECT_EQ(LoadBE<uint32_t>(base + kImageBase + 4), 42u);
  runtime.reset();
  EXPECT_EQ(system::kernel_state(), nullptr);
}

TEST_F(RuntimeTest, RefusesEveryOtherFileWithAReason) {
  const auto runtime = SetUpRuntime();
  const auto reason_for = [&](std::span<const uint8_t> file) {
    folder_.Write("game/default.xex", file);
    EXPECT_FALSE(runtime->LoadXexImage());
    return runtime->error();
  };
  EXPECT_FALSE(runtime->LoadXexImage());
  EXPECT_THAT(runtime->error(), HasSubstr("no such file"));
  EXPECT_THAT(reason_for({}), HasSubstr("not an XEX2"));
  EXPECT_THAT(reason_for(std::span(file_).first(file_.size() - 1)), HasSubstr("cut"));
  // The length stays right and only the content differs, which leaves the hash to refuse it.
  file_.back() ^= 1;
  EXPECT_THAT(reason_for(file_), HasSubstr("not the executable that this program was built for"));
  // Damages one header byte at a time; the reason may vary, so only the refusal is checked.
  for (size_t offset = 0; offset < 64; ++offset) {
    auto mutated = file_;
    mutated[offset] ^= 0xFF;
    reason_for(mutated);
  }
  EXPECT_FALSE(runtime->PrepareModuleLaunch());
}

TEST_F(RuntimeTest, AchievementsOutliveTheRun) {
  folder_.Write("game/default.xex", file_);
  // Each pass destroys its runtime before the next begins, so the second can know of achievement 3
  // only through the folder.
  for (const bool second_run : {false, true}) {
    const auto runtime = SetUpRuntime();
    ASSERT_TRUE(runtime->LoadXexImage());
    system::AchievementManager& achievements = runtime->kernel_state()->achievements();
    achievements.Register({{.id = 7}, {.id = 3}});
    EXPECT_EQ(achievements.IsUnlocked(3), second_run);
    EXPECT_FALSE(achievements.IsUnlocked(7));
    EXPECT_TRUE(achievements.Unlock(3));
  }
}

TEST(GpuPluginTest, SaysWhyAPlugInCannotBeUsed) {
  // The outdated plug-in aborts when asked to create anything, so the version has to be checked
  // first.
  const std::pair<const char*, const char*> kCases[] = {
      {"outdated", "has interface version 4, but this program needs version 5"},
      {"absent", "libqorgpu-absent.so"},
      {"x/../libqorgpu-outdated", "valid name"},
  };
  for (const auto& [name, reason] : kCases) {
    const system::LoadedGpuPlugin plugin = system::LoadGpuPlugin(name, "any");
    EXPECT_FALSE(plugin.graphics);
    EXPECT_THAT(plugin.error, HasSubstr(reason));
  }
}

}  // namespace
}  // namespace qor

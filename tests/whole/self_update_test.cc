// The real program, started from its AppImage by the AppImage's runtime, updates itself from a
// feed on loopback.
#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>

#include "qor/base/file.h"
#include "tests/support/app_image.h"
#include "tests/support/paths.h"
#include "tests/support/program/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/web/release_feed.h"

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;
using testing::Not;

// The two ways in which the runtime runs the program: from its image mounted through FUSE, or
// unpacked into a temporary folder where FUSE cannot be used.
enum class Start { kMounted, kUnpacked };

// What the runtimes of Varnok.AppImage leave in a temporary folder: mounted folders, and folders
// they unpacked into. Each case gives its runtimes a folder of its own, so that cases and programs
// that run beside it count for nothing.
int MountsLeft(const fs::path& folder) {
  const std::optional<std::string> mounts = qor::ReadTextFile("/proc/self/mountinfo");
  return mounts ? test::Occurrences(*mounts, (folder / ".mount_Varnok.").native()) : 0;
}
int UnpackedLeft(const fs::path& folder) {
  int left = 0;
  for (const fs::path& entry : qor::ListFolder(folder)) {
    left += entry.filename().native().starts_with("appimage_extracted_Varnok.");
  }
  return left;
}

class SelfUpdate : public testing::TestWithParam<Start> {};

TEST_P(SelfUpdate, AnOldAppImageFetchesChecksReplacesAndRestartsItself) {
  if (GetParam() == Start::kMounted && !test::CanMount()) {
    GTEST_SKIP() << "FUSE cannot be used here";
  }
  test::Installation installation;
  installation.Replace("bin/user/varnok-settings.txt",
                       "launcher_setup = done\nplayer_name = Ada\nplayer_name_chosen = 1\n"
                       "vn_startup_cards = false\n");
  // Beside the game's folder, as a player keeps it.
  const fs::path app_image = installation / "bin/Varnok.AppImage";
  fs::copy_file(test::AppImage(), app_image);
  installation.set_program(app_image);
  // The newer release is this AppImage too, told apart by what follows its image, which the
  // runtime does not read.
  const std::string release = installation.Read("bin/Varnok.AppImage") + "\nv9.1\n";
  test::HttpServer server;
  test::PublishRelease(server, "v9.1", release);
  const test::TempDir temporary;
  std::vector<std::string> environment{"TMPDIR=" + temporary.path().native()};
  if (GetParam() == Start::kUnpacked) environment.push_back("APPIMAGE_EXTRACT_AND_RUN=1");
  test::Program old_copy(installation, {"--vn_update_feed=" + server.Url("feed")}, environment);
  const pid_t successor = test::AwaitUpdatedSuccessor(old_copy, "v9.1");
  ASSERT_NE(successor, 0);
  kill(successor, SIGTERM);
  EXPECT_TRUE(test::WaitUntil([&] { return test::HasEnded(successor); }));
  EXPECT_EQ(old_copy.Wait(), 0);

  EXPECT_TRUE(installation.Read("bin/Varnok.AppImage") == release);
  EXPECT_EQ(server.Requests(test::kReleaseAsset), 1);
  // The runtime told the program where its AppImage lies, and the program started that file
  // again: its runtime is the successor.
  EXPECT_THAT(old_copy.output(), Not(HasSubstr("not started from an AppImage")));
  EXPECT_THAT(old_copy.output(),
              HasSubstr(fmt::format("started again (PID {}, {})", successor, app_image.native())));
  EXPECT_FALSE(fs::exists(app_image.native() + ".new"));
  // Each runtime took its image away when its program ended.
  EXPECT_EQ(MountsLeft(temporary.path()), 0);
  EXPECT_EQ(UnpackedLeft(temporary.path()), 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, SelfUpdate, testing::Values(Start::kMounted, Start::kUnpacked),
                         [](const testing::TestParamInfo<Start>& info) {
                           return info.param == Start::kMounted ? "Mounted" : "Unpacked";
                         });

}  // namespace

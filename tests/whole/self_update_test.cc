// The real program, started as from an AppImage, updates itself from a feed on loopback.
#include <gmock/gmock.h>

#include <csignal>

#include "tests/support/program/program.h"
#include "tests/support/web/release_feed.h"

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

TEST(SelfUpdate, AnOldCopyFetchesChecksReplacesAndRestartsItself) {
  const test::Installation installation;
  installation.Replace("bin/user/varnok-settings.txt",
                       "launcher_setup = done\nplayer_name = Ada\nplayer_name_chosen = 1\n"
                       "vn_startup_cards = false\n");
  const std::string program = installation.Read("bin/varnok");
  const fs::path app_image = installation.Write("bin/Varnok.AppImage", program);
  fs::permissions(app_image, fs::perms(0755));
  // The newer release is this build too, told apart by what follows its end.
  const std::string release = program + "\nv9.1\n";
  test::HttpServer server;
  test::PublishRelease(server, "v9.1", release);

  test::Program old_copy(installation, {"--vn_update_feed=" + server.Url("feed")},
                         {"APPIMAGE=" + app_image.native()});
  const pid_t successor = test::AwaitUpdatedSuccessor(old_copy, "v9.1");
  ASSERT_NE(successor, 0);
  kill(successor, SIGTERM);
  EXPECT_EQ(old_copy.Wait(), 0);
  EXPECT_TRUE(installation.Read("bin/Varnok.AppImage") == release);
  EXPECT_EQ(server.Requests(test::kReleaseAsset), 1);
}

}  // namespace

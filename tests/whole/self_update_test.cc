// The real program, started as from an AppImage, updates itself from a feed on loopback.
#include <gmock/gmock.h>

#include <csignal>
#include <regex>

#include "tests/support/program/program.h"
#include "tests/support/web/release_feed.h"

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

// The process that `program` started in its place, from its log.
pid_t Successor(const test::Program& program) {
  const std::string output = program.output();
  std::smatch found;
  const std::regex started("VN restart: started again \\(PID (\\d+), ");
  return std::regex_search(output, found, started) ? std::stoi(found[1]) : 0;
}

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
  ASSERT_TRUE(old_copy.WaitFor("VN update: v9.1 installed; restarting"));
  ASSERT_TRUE(old_copy.WaitFor("VN restart: started again"));
  const pid_t successor = Successor(old_copy);
  ASSERT_NE(successor, 0);
  // The new copy finds itself up to date and stays.
  EXPECT_TRUE(old_copy.WaitFor("VN update: no update (latest v9.1"));
  EXPECT_TRUE(old_copy.WaitFor("VN launcher: page home", 2));
  kill(successor, SIGTERM);
  EXPECT_EQ(old_copy.Wait(), 0);
  EXPECT_TRUE(installation.Read("bin/Varnok.AppImage") == release);
  EXPECT_EQ(server.Requests(test::kReleaseAsset), 1);
}

}  // namespace

// A release on a stand-in feed, through the home page and the update page into one restart.
#include <fmt/format.h>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "tests/support/menu/menu_test.h"
#include "tests/support/wait.h"
#include "tests/support/web/http_server.h"
#include "varnok/menu/home/home.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

using update::State;

constexpr char kAsset[] = "v-linux-x86_64.AppImage";
constexpr char kSums[] = "SHA256SUMS.txt";

class UpdateFlowTest : public test::MenuTest {
 protected:
  // The sums are those of `summed`, which may differ from what is served.
  void Publish(const std::string& served, const std::string& summed) {
    const std::filesystem::path folder = server_.Serve(kAsset, summed).parent_path();
    server_.Serve(kSums,
                  qor::RunProcess({.arguments = {"sha256sum", kAsset}, .folder = folder})->output);
    server_.Serve(kAsset, served);
    server_.Serve("feed", fmt::format(R"({{"tag_name": "v9.1", "assets": [
        {{"size": 1, "browser_download_url": "{}"}},
        {{"size": {}, "browser_download_url": "{}"}}]}})",
                                      server_.Url(kSums), served.size(), server_.Url(kAsset)));
  }
  void StartHome() {
    Create("player_name = Ada\n");
    menu->launcher.mode = true;
    Show(Page::kLauncherHome);
    update::CheckInBackground();
  }
  [[nodiscard]] bool FramesUntil(const std::function<bool()>& condition) {
    return test::WaitUntil([&] {
      ui.RunFrames();
      return condition();
    });
  }

  test::HttpServer server_;
  const std::string program_ = "\177ELF" + std::string(1 << 20, 'p');
  const std::filesystem::path app_image_ = user_dir.Write("bin/Varnok.AppImage", "old");
  test::ScopedEnv app_image_variable_{"APPIMAGE", app_image_.native()};
  test::ScopedEnv cache_{"XDG_CACHE_HOME", user_dir.path().native()};
  test::ScopedEnv restart_with_{"VN_RESTART_WITH", "/bin/true"};
  test::ScopedFlag feed_{"vn_update_feed", server_.Url("feed")};
};

TEST_F(UpdateFlowTest, AReadyUpdateIsInstalledFromTheUpdatePageAndRestartsOnce) {
  Publish(program_, program_);
  StartHome();
  ASSERT_TRUE(FramesUntil([&] { return quits > 0; }));
  ui.RunFrames(10);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(menu->page, Page::kUpdate);
  EXPECT_EQ(log.Count("VN launcher: update installed; starting again"), 1);
  EXPECT_EQ(qor::ReadTextFile(app_image_), program_);
  EXPECT_TRUE(log.Has("VN launcher: page update"));
}

TEST_F(UpdateFlowTest, AWrongChecksumFailsAndTheUpdatePageOffersItsWayBack) {
  Publish(program_, std::string(program_).replace(9, 1, "q"));
  StartHome();
  ASSERT_TRUE(FramesUntil([] { return update::Get().state == State::Failed; }));
  // The home page checks again by itself; the update page does not, and waits here until every
  // check has failed, the first one too.
  Show(Page::kUpdate);
  ASSERT_TRUE(FramesUntil([&] {
    return log.Count("is not SHA256SUMS.txt's") == log.Count("VN update: checking (") + 1 &&
           update::Get().state == State::Failed;
  }));
  EXPECT_EQ(update::Get().message(),
            "The download did not pass its check, so nothing was changed.");
  EXPECT_EQ(qor::ReadTextFile(app_image_), "old");
  ui.Screenshot("update-page-failed");
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  EXPECT_EQ(UpdateNote(*menu), "FAILED · NOT VERIFIED · A RETRIES");
  ui.Screenshot("home-update-failed");
  EXPECT_EQ(quits, 0);
}

// An install that fails takes the player to the update page once: Back stays home with the reason
// on the Update row, and the home page does not check again until the player asks.
TEST_F(UpdateFlowTest, AFailedInstallStaysHomeAfterOneBackUntilThePlayerTriesAgain) {
  Publish(program_, program_);
  // Nothing can take the place of a folder, so the copy beside the AppImage cannot be written.
  std::filesystem::create_directory(app_image_.native() + ".new");
  constexpr char kNotWritten[] = "VN update: could not write";
  StartHome();
  ASSERT_TRUE(FramesUntil(
      [&] { return menu->page == Page::kUpdate && update::Get().state == State::Failed; }));
  EXPECT_EQ(log.Count(kNotWritten), 1);
  const int checks = log.Count("VN update: checking (");
  Tap(kPadB);
  // The re-check after a failed download would start in the first of these frames.
  ui.RunFrames(5);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  EXPECT_EQ(log.Count("VN update: checking ("), checks);
  EXPECT_EQ(update::Get().state, State::Failed);
  EXPECT_EQ(UpdateNote(*menu), "FAILED · NOT SAVED · A RETRIES");
  ui.Screenshot("home-install-failed");

  // The Update row tries again, with the download that is still there.
  menu->menu_row = kHomeUpdate;
  Tap(kPadA);
  EXPECT_TRUE(log.Has("VN update: checking (the Update row)"));
  ASSERT_TRUE(FramesUntil([&] { return log.Count(kNotWritten) == 2; }));
  EXPECT_EQ(menu->page, Page::kUpdate);
  EXPECT_EQ(server_.Requests(kAsset), 1);
  EXPECT_EQ(qor::ReadTextFile(app_image_), "old");
}

// A player without curl is told so on the home page, and the update page gives no advice about the
// connection.
TEST_F(UpdateFlowTest, WithoutCurlTheHomePageSaysSo) {
  Publish(program_, program_);
  const test::ScopedEnv path("PATH", "/nowhere");
  StartHome();
  ASSERT_TRUE(FramesUntil([] { return update::Get().state == State::Checked; }));
  EXPECT_EQ(UpdateNote(*menu), "NOT CHECKED · NO CURL");
  ui.Screenshot("home-update-no-curl");
  Show(Page::kUpdate);
  // The sentence takes one line, with no advice about the connection after it.
  EXPECT_TRUE(test::PlainAround(ui.Screenshot("update-page-no-curl"), 300, 376));
}

}  // namespace
}  // namespace varnok::menu

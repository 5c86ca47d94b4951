/*
 * Runs the updater against a local web server, from the check of the release feed through the
 * download and its verification to the replacing of the AppImage and the restart. The fixture
 * publishes a good release, and a test spoils one part of it, runs the check or the install to its
 * end and looks at the message, the state and the files. The updater's state is shared by the
 * whole process, so each run first sets the state that it starts from.
 */
#include "varnok/update/update.h"

#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "tests/support/paths.h"
#include "tests/support/wait.h"
#include "tests/support/web/release_feed.h"

namespace varnok::update {
namespace {

namespace fs = std::filesystem;

constexpr auto& kAsset = test::kReleaseAsset;
constexpr auto& kSums = test::kReleaseSums;
// These sentences are repeated here in full, so a change of wording in the updater has to be made
// here as well.
constexpr char kCheckFailed[] = "The download did not pass its check, so nothing was changed.";
constexpr char kDownloadFailed[] =
    "The download failed. Check your internet connection; it tries again later.";
constexpr char kDownloadRefused[] =
    "The update server did not give the download, so nothing was changed. It tries again later.";
// Nothing takes a connection on that port of loopback.
constexpr char kNoServer[] = "http://127.0.0.1:1/";

// The members are built in the order in which they stand, and the later ones use server_ and dir_,
// so those two have to come first. The constructor's body runs last, when program_ exists.
class Update : public testing::Test {
 protected:
  Update() { Publish(program_); }

  void Publish(const std::string& asset) { test::PublishRelease(server_, "v9.1", asset); }

  // This replaces the feed alone; the asset and sums served before stay, so a test can make the
  // feed disagree with them.
  void Feed(std::string_view tag, size_t size, std::string_view asset, std::string_view sums) {
    test::ServeFeed(server_, tag, size, asset, sums);
  }

  // Starts the work as the menu does, again each frame, and gives the message that it ends with.
  std::string Run(void (*start)(), State from) {
    // Start is repeated only while the state has not moved, as a single call need not take effect
    // at once. Leaving the first state is a condition of its own because Ready, where an install
    // begins, is also a state in which a check ends. The comparison with Installed relies on the
    // order of the enum: a working state placed after it would end the wait too early.
    Get().SetState(from);
    EXPECT_TRUE(test::WaitUntil([&] {
      if (Get().state == from) start();
      const State state = Get().state;
      return state != from &&
             (state == State::Checked || state == State::Ready || state >= State::Installed);
    }));
    return Get().message();
  }
  std::string Check() { return Run(CheckInBackground, State::Idle); }
  // Ready is set whatever the check came to, so a test has to make sure first that a download is
  // there.
  std::string Install() { return Run(InstallInBackground, State::Ready); }

  test::HttpServer server_;
  test::TempDir dir_;
  // The octal escape ends after three digits. In hexadecimal the E would be read as one more digit
  // of the number. The length matters too: a file of just these four first bytes is refused.
  const std::string program_ = "\177ELF" + std::string(1 << 20, 'p');
  const fs::path app_image_ = dir_.Write("bin/Varnok.AppImage", "old");
  // This has to be the path that the updater itself forms from XDG_CACHE_HOME, or the checks that
  // no download remains would prove nothing.
  const fs::path download_ = dir_ / "varnok-ostrel/update" / kAsset;
  test::ScopedEnv app_image_variable_{"APPIMAGE", app_image_};
  test::ScopedEnv cache_{"XDG_CACHE_HOME", dir_.path()};
  test::ScopedFlag feed_{"vn_update_feed", server_.Url("feed")};
};

TEST_F(Update, AnOldCopyReplacesAndRestartsItself) {
  const fs::path probe = test::BinaryDir() + "/update_probe";
  // The restarted program is the downloaded file, so it has to be a real one. Bytes after the end
  // of an ELF program do not keep it from running.
  const std::string release = *qor::ReadTextFile(probe) + program_;
  Publish(release);
  // The new copy runs from the bin folder and without LD_LIBRARY_PATH, so the library has to lie
  // beside it.
  fs::create_symlink(test::BinaryDir() + "/libqorruntime.so", dir_ / "bin/libqorruntime.so");
  const test::ScopedEnv library_path("LD_LIBRARY_PATH", "/mount");
  const std::string feed = "--vn_update_feed=" + server_.Url("feed");

  // Both runs write to the same output. The second has the same arguments, with "a b" still one of
  // them, but neither the library path nor the socket that the first left open. It is the same
  // program with the same built-in version, yet it has to say "Up to date", or it would update and
  // restart without end.
  EXPECT_EQ(qor::RunProcess({{probe, feed, "a b"}})->output,
            fmt::format("arguments {0}|a b, updated to -, library path /mount, socket false\n"
                        "Updated to version 9.1. Restarting...\n"
                        "arguments {0}|a b, updated to 9.1, library path -, socket false\n"
                        "Up to date\n",
                        feed));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both programs in full.
  EXPECT_TRUE(qor::ReadTextFile(app_image_) == release);
  EXPECT_EQ(fs::status(app_image_).permissions(), fs::perms(0755));
  EXPECT_FALSE(fs::exists(download_));
}

TEST_F(Update, ABadReleaseChangesNothing) {
  // Case by case, these decide which message is due. An older version or a release without the
  // known asset is no update. An asset that starts with "#!" or is too short fails although its
  // sum is right, and one with its tenth byte changed fails by its sum although its size is right.
  // A server that answers without giving the file is told apart from one that cannot be reached.
  const std::string asset = server_.Url(kAsset), sums = server_.Url(kSums);
  const std::string local = "file://" + dir_.Write(kAsset, program_).native();
  // As an option, this would write the asset to a file of its own choosing.
  const fs::path written = dir_ / "option" / kAsset;
  const std::string option = "-o" + written.native();
  const struct {
    std::function<void()> spoil;
    State state;
    const char* message;
  } kCases[] = {
      {[&] { server_.Serve("feed", "", 404); }, State::Checked, "Could not check for updates."},
      {[&] { Feed("0.4.6.2", 0, asset, sums); }, State::Checked, "Up to date"},
      {[&] { server_.Serve("feed", "{}"); }, State::Checked, "Could not check for updates."},
      {[&] { Feed("9", 0, "other.zip", sums); }, State::Checked, "Up to date"},
      {[&] { Feed("9", 0, asset, "other.txt"); }, State::Failed, kCheckFailed},
      {[&] { server_.Serve(kSums, ""); }, State::Failed, kCheckFailed},
      {[&] { Feed("9", 5, asset, sums); }, State::Failed, kCheckFailed},
      {[&] { Publish("#!" + program_); }, State::Failed, kCheckFailed},
      {[&] { Publish("\177ELF"); }, State::Failed, kCheckFailed},
      {[&] { server_.Serve(kAsset, std::string(program_).replace(9, 1, "q")); }, State::Failed,
       kCheckFailed},
      {[&] { server_.Serve(kAsset, "", 404); }, State::Failed, kDownloadRefused},
      {[&] { Feed("9", 0, local, sums); }, State::Failed, kDownloadRefused},
      {[&] { Feed("9", 0, option, sums); }, State::Failed, kDownloadRefused},
      {[&] { server_.Cut(kAsset); }, State::Failed, kDownloadRefused},
      {[&] { Feed("9", 0, kNoServer + std::string(kAsset), sums); }, State::Failed,
       kDownloadFailed},
  };
  // An address that is no URL is taken for a host's name; the proxy keeps that look-up on loopback.
  const test::ScopedEnv proxy("http_proxy", server_.Url("")), direct("no_proxy", "127.0.0.1");
  // The folder has to exist, since otherwise the file could not be written in any case and its
  // absence would prove nothing.
  qor::CreateFolders(written.parent_path());
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    // Each case spoils only a part, so the whole release is put back before it.
    Publish(program_);
    c.spoil();
    EXPECT_EQ(Check(), c.message);
    EXPECT_EQ(Get().state, c.state);
    EXPECT_FALSE(fs::exists(download_));
  }
  EXPECT_FALSE(fs::exists(written));
  EXPECT_EQ(qor::ReadTextFile(app_image_), "old");
}

// Each way in which an update does not come names its cause, in a sentence and in the few words of
// the update note.
TEST_F(Update, EachFailureSaysItsCause) {
  // No folder can be made below a file, so as the cache folder this makes saving fail.
  const fs::path file = dir_.Write("a file", "");
  // Each row sets one environment variable; those that need no special environment set "A" just to
  // fill the place.
  const struct {
    const char* variable;
    std::string value;
    std::function<void()> spoil;
    State state;
    std::string_view message;
    std::string_view label;
  } kCases[] = {
      {"PATH", "/nowhere", [] {}, State::Checked, kNoCurl, "NO CURL"},
      {"A", "", [&] { server_.Serve("feed", "", 404); }, State::Checked,
       "Could not check for updates.", ""},
      {"XDG_CACHE_HOME", file, [] {}, State::Failed,
       "Could not save the download, so nothing was changed. Is the disk full?", "NOT SAVED"},
      // A server that answers, but not with the download, says nothing of the connection.
      {"A", "", [&] { server_.Serve(kAsset, "", 404); }, State::Failed, kDownloadRefused,
       "SERVER ERROR"},
      {"A", "", [&] { server_.Serve(kSums, "", 500); }, State::Failed, kDownloadRefused,
       "SERVER ERROR"},
      {"A", "", [&] { Feed("9", 0, server_.Url(kAsset), kNoServer + std::string(kSums)); },
       State::Failed, kDownloadFailed, "NO CONNECTION"},
      {"A", "", [&] { Feed("9", 0, kNoServer + std::string(kAsset), server_.Url(kSums)); },
       State::Failed, kDownloadFailed, "NO CONNECTION"},
      {"A", "", [&] { Publish("\177ELF"); }, State::Failed, kCheckFailed, "NOT VERIFIED"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    Publish(program_);
    c.spoil();
    // It lasts for one turn of the loop, so the next row finds PATH and the cache folder as they
    // were.
    const test::ScopedEnv variable(c.variable, c.value);
    EXPECT_EQ(Check(), c.message);
    EXPECT_EQ(Get().state, c.state);
    EXPECT_EQ(Get().FailureLabel(), c.label);
  }
  EXPECT_EQ(FailureLabel(kUpToDate), "");
  // Unlike the server above that answers 404.
  const test::ScopedFlag unanswered("vn_update_feed", kNoServer + std::string("feed"));
  // A server that does not answer ends in Checked and not in Failed, but unlike the other checks
  // that find no update, it still has to tell of the missing connection.
  EXPECT_EQ(Check(), kUnreachable);
  EXPECT_EQ(Get().state, State::Checked);
  EXPECT_EQ(Get().FailureLabel(), "NO CONNECTION");
}

TEST_F(Update, AFailedInstallKeepsTheProgramAndOnlyAGoodDownload) {
  ASSERT_EQ(Check(), "Update ready: version 9.1");
  EXPECT_EQ(Get().downloaded, program_.size());
  // The install first writes the new program under this name, and a folder there prevents it.
  fs::create_directory(app_image_.native() + ".new");
  EXPECT_THAT(Install(), testing::StartsWith("Could not save the update beside the AppImage"));
  EXPECT_EQ(Get().FailureLabel(), "NOT SAVED");
  fs::remove(app_image_.native() + ".new");
  {
    // Nothing takes the place of a folder that holds a file.
    const fs::path folder = dir_.Write("other/Varnok.AppImage/file", "").parent_path();
    const test::ScopedEnv elsewhere("APPIMAGE", folder);
    // The failed install kept the download, so this check becomes ready from the copy on disk.
    ASSERT_EQ(Check(), "Update ready: version 9.1");
    EXPECT_EQ(Install(),
              "Could not replace the AppImage with the new version, so nothing was changed.");
    EXPECT_EQ(Get().FailureLabel(), "NOT REPLACED");
    EXPECT_TRUE(qor::IsFile(folder / "file"));
    CleanUpAfterUpdate();
  }

  ASSERT_EQ(Check(), "Update ready: version 9.1");
  // Three checks have passed by now, but the asset was fetched only once.
  EXPECT_EQ(server_.Requests(kAsset), 1);
  // The file is altered between the check and the install, so the install has to verify it again
  // and not rely on the earlier result. A bad copy is then deleted, or later checks would meet it
  // again.
  dir_.Write(download_, program_ + "changed while it waited");
  EXPECT_EQ(Install(), kCheckFailed);
  EXPECT_FALSE(fs::exists(download_));
  // Nothing but the old program is left, so no half-made copy stays beside it.
  EXPECT_THAT(qor::ListFolder(dir_ / "bin"), testing::ElementsAre(app_image_));
  EXPECT_EQ(qor::ReadTextFile(app_image_), "old");
}

// At start, what an interrupted install left beside the AppImage goes, and nothing else of that
// name: the install writes a file, never a folder or a link.
TEST_F(Update, TheCleanUpAtStartRemovesOnlyTheCopyThatAnInstallLeft) {
  const fs::path staged = app_image_.native() + ".new";
  dir_.Write(staged, "half");
  CleanUpAfterUpdate();
  // symlink_status looks at the name itself, so even a link that leads nowhere would count as
  // still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(staged)));

  fs::create_directory(staged);
  CleanUpAfterUpdate();
  EXPECT_TRUE(fs::is_directory(staged));
  // The name has to be free again before the link can be made.
  fs::remove(staged);

  const fs::path target = dir_.Write("bin/other", "the player's");
  fs::create_symlink(target, staged);
  CleanUpAfterUpdate();
  // Both have to remain, the link itself and the file that it leads to.
  EXPECT_TRUE(fs::is_symlink(staged));
  EXPECT_EQ(qor::ReadTextFile(target), "the player's");
}

}  // namespace
}  // namespace varnok::update

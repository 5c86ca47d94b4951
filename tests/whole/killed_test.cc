// The real program killed before one of the calls by which it changes files, at points spread over
// an install, the art extraction, the settings' saves and a self-update: what it leaves is the old
// state or the new one, and the next start gets to the end.
#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <map>
#include <set>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/app_image.h"
#include "tests/support/paths.h"
#include "tests/support/program/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/web/release_feed.h"
#include "tests/whole/file_calls.h"
#include "varnok/files/install/game_install.h"

namespace {

namespace fs = std::filesystem;

using test::Describe;
using test::FileCall;
using test::FileCallWatch;
using test::KillPoint;
using test::Program;
using testing::HasSubstr;

constexpr int kKilled = 128 + SIGKILL;
// As long as a start may take on a loaded machine, which is as long as the program's own waits.
constexpr std::chrono::seconds kStartLimit(200);

// The files below a folder by their paths relative to it, with their contents.
using Files = std::map<std::string, std::string>;

Files FilesBelow(const fs::path& folder, const FileCallWatch::Filter& is_wanted = {}) {
  Files files;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file() || (is_wanted && !is_wanted(entry->path()))) continue;
    files[entry->path().lexically_relative(folder).native()] =
        qor::ReadTextFile(entry->path()).value_or("<unreadable>");
  }
  return files;
}

bool IsRename(const FileCall& call) { return call.kind == test::FileCallKind::kRename; }
bool IsNoWrite(const FileCall& call) { return call.kind != test::FileCallKind::kWrite; }

FileCallWatch::Filter Below(const fs::path& folder) {
  return [folder](const fs::path& path) { return test::IsBelow(path, folder); };
}

// Names the files that differ, rather than printing megabytes.
std::vector<std::string> Differences(const Files& found, const Files& wanted) {
  std::vector<std::string> differences;
  for (const auto& [name, contents] : found) {
    const auto other = wanted.find(name);
    if (other == wanted.end()) {
      differences.push_back("extra " + name);
    } else if (other->second != contents) {
      differences.push_back("changed " + name);
    }
  }
  for (const auto& [name, contents] : wanted) {
    if (!found.contains(name)) differences.push_back("missing " + name);
  }
  return differences;
}

class Install : public testing::Test {
 protected:
  std::vector<std::string> Arguments() const {
    const fs::path package =
        fs::path(test::BinaryDir()).parent_path() / "package/4E2B7D30/000D0000/sample";
    return {"--install_game=" + package.native(), "--game_data_root=" + game_.native()};
  }

  // Until its end, or until it is killed before `point`.
  int Run(std::optional<KillPoint> point = {}) {
    FileCallWatch watch(Below(game_), point);
    Program run(installation_, Arguments(), {}, watch.launcher());
    const int status = run.Wait();
    if (!point) calls_ = watch.calls();
    if (!point) {
      EXPECT_FALSE(watch.killed());
    }
    if (status != kKilled) {
      EXPECT_THAT(run.output(), HasSubstr("installed: " + game_.native()));
    }
    return status;
  }

  const test::Installation installation_;
  const fs::path game_ = installation_ / "installed";
  std::vector<FileCall> calls_;
};

TEST_F(Install, KilledAnywhereItLeavesNoGameOrAllOfItAndTheNextInstallEnds) {
  ASSERT_EQ(Run(), 0);
  const Files installed = FilesBelow(game_);
  ASSERT_THAT(installed, testing::Contains(testing::Key("default.xex")));
  // Each call but the writes of the archives' blocks, of which a few.
  for (const KillPoint& point : test::SpreadKillPoints(calls_, 12, IsNoWrite)) {
    SCOPED_TRACE("killed before " + Describe(point));
    // Once in many runs the watch has seen an install run to its end past its point, cause not
    // found; such a run shows nothing of a kill, so the point is tried again.
    int status = 0;
    for (int attempt = 0; attempt < 3 && status != kKilled; ++attempt) {
      fs::remove_all(game_);
      status = Run(point);
    }
    ASSERT_EQ(status, kKilled);
    // What makes the folder count as the game comes last, so it is the game whole or no game.
    if (varnok::install::Inspect(game_).installed) {
      EXPECT_THAT(Differences(FilesBelow(game_), installed), testing::IsEmpty());
    }
    ASSERT_EQ(Run(), 0);
    EXPECT_THAT(Differences(FilesBelow(game_), installed), testing::IsEmpty());
  }
}

// A player's file from before the start-up's defaults and migrations, which save it several times.
constexpr char kOldSettings[] =
    "launcher_setup = done\nplayer_name = Ada\nplayer_name_chosen = 1\nplayer_id = 1234ABCD\n"
    "vn_startup_cards = false\n";

class SettingsSave : public testing::Test {
 protected:
  SettingsSave() { installation_.Replace(kFile, kOldSettings); }

  // Until the home page and the program's end, or until it is killed before `point`. Every whole
  // file that a save is about to put in place is kept in `saved_`. With `home_late`, the menu is
  // held in its save of the prepared shaders, which comes before it leaves their page for home,
  // until the title behind it has reached its main menu, as on a machine that prepares them slowly.
  int Run(std::optional<KillPoint> point = {}, bool home_late = false) {
    const fs::path file = installation_ / kFile;
    const auto is_watched = [file](const fs::path& path) {
      return path == file || path.native() == file.native() + ".tmp";
    };
    const auto keep_saved = [this](const FileCall& call) {
      if (call.kind == test::FileCallKind::kRename)
        saved_.insert(qor::ReadTextFile(call.path).value_or(""));
    };
    std::atomic<bool> title_at_main_menu = false;
    bool shaders_saved = false;
    FileCallWatch watch(is_watched, point, keep_saved);
    if (home_late) {
      watch.Hold(
          [&](const FileCall& call) {
            if (call.kind != test::FileCallKind::kRename || shaders_saved) return false;
            shaders_saved =
                qor::Contains(qor::ReadTextFile(call.path).value_or(""), "shaders_prepared_for = ");
            return shaders_saved;
          },
          [&] { return title_at_main_menu.load(); });
    }
    Program run(installation_, {"--log_level=debug"}, {}, watch.launcher());
    if (point) {
      EXPECT_TRUE(test::WaitUntil([&] { return watch.killed(); }, kStartLimit));
      return run.Wait();
    }
    if (home_late) {
      EXPECT_TRUE(run.WaitFor("VN menu driver: stage 2 (main menu)"));
      title_at_main_menu = true;
    }
    EXPECT_TRUE(test::WaitForHomePage(run));
    // Home saves the version that the player has seen its notes of.
    EXPECT_TRUE(test::WaitUntil(
        [&] { return qor::Contains(installation_.Read(kFile), "last_version = "); }));
    const int status = run.Close();
    calls_ = watch.calls();
    return status;
  }

  static constexpr char kFile[] = "bin/user/varnok-settings.txt";
  const test::Installation installation_;
  std::set<std::string> saved_{kOldSettings};
  std::vector<FileCall> calls_;
};

TEST_F(SettingsSave, KilledAnywhereItLeavesAWholeFileAndTheNextStartGoesHomeWithAllKept) {
  ASSERT_EQ(Run({}, /*home_late=*/true), 0);
  const std::string last = installation_.Read(kFile);
  ASSERT_GT(saved_.size(), 2u);
  // Each save is the same few calls: some of each, and every rename.
  for (const KillPoint& point : test::SpreadKillPoints(calls_, 12, IsRename)) {
    SCOPED_TRACE("killed before " + Describe(point));
    installation_.Replace(kFile, kOldSettings);
    ASSERT_EQ(Run(point), kKilled);
    EXPECT_THAT(saved_, testing::Contains(installation_.Read(kFile)));
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(installation_.Read(kFile), last);
  }
}

class Extraction : public testing::Test {
 protected:
  Extraction() { installation_.Replace("bin/user/varnok-settings.txt", kOldSettings); }

  // What the art extraction makes: the extracted files and the game's fonts beside them.
  bool IsOutput(const fs::path& path) const {
    return test::IsBelow(path, cache_ / "extracted") ||
           (path.parent_path() == cache_ && path.filename().native().starts_with("vn_font_"));
  }
  Files Outputs() const {
    return FilesBelow(cache_, [this](const fs::path& path) { return IsOutput(path); });
  }
  std::set<std::string> OutputNames() const {
    std::set<std::string> names;
    for (const auto& [name, contents] : Outputs()) names.insert(name);
    return names;
  }
  void RemoveOutputs() const {
    fs::remove_all(cache_ / "extracted");
    for (const auto& [name, contents] : Outputs()) fs::remove(cache_ / name);
  }

  // Until it has made every output, its last one the fonts, and has ended at home.
  void RunWhole() {
    FileCallWatch watch([this](const fs::path& path) { return IsOutput(path); });
    Program run(installation_, {"--log_level=debug"}, {}, watch.launcher());
    ASSERT_TRUE(run.WaitFor("prepared from the game's atlases"));
    ASSERT_TRUE(test::WaitForHomePage(run));
    EXPECT_EQ(run.Close(), 0);
    calls_ = watch.calls();
    made_ = Outputs();
  }

  void RunUntilKilled(const KillPoint& point) const {
    FileCallWatch watch([this](const fs::path& path) { return IsOutput(path); }, point);
    Program run(installation_, {"--log_level=debug"}, {}, watch.launcher());
    ASSERT_TRUE(test::WaitUntil([&] { return watch.killed(); }, kStartLimit));
    EXPECT_EQ(run.Wait(), kKilled);
  }

  // The next start makes what is missing, whatever it is.
  void RunToRecover() const {
    std::set<std::string> names;
    for (const auto& [name, contents] : made_) names.insert(name);
    Program run(installation_, {"--log_level=debug"});
    EXPECT_TRUE(test::WaitUntil([&] { return OutputNames() == names; }))
        << testing::PrintToString(Differences(Outputs(), made_));
    EXPECT_TRUE(test::WaitForHomePage(run));
    EXPECT_EQ(run.Close(), 0);
  }

  const test::Installation installation_;
  const fs::path cache_ = installation_.user_dir() / "cache";
  std::vector<FileCall> calls_;
  Files made_;
};

TEST_F(Extraction, KilledAnywhereItLeavesOnlyWholeFilesAndTheNextStartMakesTheRest) {
  RunWhole();
  ASSERT_GT(made_.size(), 50u);
  for (const KillPoint& point : test::SpreadKillPoints(calls_, 16)) {
    SCOPED_TRACE("killed before " + Describe(point));
    RemoveOutputs();
    RunUntilKilled(point);
    // Half-made files keep the names of temporary ones.
    for (const auto& [name, contents] : Outputs()) {
      if (name.ends_with(".tmp")) continue;
      EXPECT_TRUE(made_.contains(name) && made_.at(name) == contents) << name;
    }
    RunToRecover();
    EXPECT_THAT(Differences(Outputs(), made_), testing::IsEmpty());
  }
}

class SelfUpdate : public testing::Test {
 protected:
  SelfUpdate() {
    installation_.Replace("bin/user/varnok-settings.txt", kOldSettings);
    fs::permissions(installation_.Write("bin/Varnok.AppImage", old_), fs::perms(0755));
    installation_.set_program(app_image_);
    test::PublishRelease(server_, "v9.1", new_);
  }

  // The AppImage and the update's downloads.
  bool IsWatched(const fs::path& path) const {
    return path.parent_path() == installation_ / "bin" ||
           test::IsBelow(path, installation_ / ".cache/varnok-ostrel");
  }

  // From the AppImage, by its runtime; unpacked where FUSE cannot be used.
  Program Start(const std::vector<std::string>& launcher = {}) const {
    std::vector<std::string> environment{"TMPDIR=" + temporary_.path().native()};
    if (!mounts_) environment.push_back("APPIMAGE_EXTRACT_AND_RUN=1");
    return Program(installation_, {"--log_level=debug", "--vn_update_feed=" + server_.Url("feed")},
                   environment, launcher);
  }

  // Until the copy that it started in its place is at home and has ended.
  void RunToRestart(Program& run) const {
    const pid_t successor = test::AwaitUpdatedSuccessor(run, "v9.1");
    ASSERT_NE(successor, 0);
    kill(successor, SIGTERM);
    EXPECT_TRUE(test::WaitUntil([&] { return test::HasEnded(successor); }));
    EXPECT_EQ(run.Wait(), 0);
  }

  void RunWhole() {
    FileCallWatch watch([this](const fs::path& path) { return IsWatched(path); }, {}, {},
                        test::Watched::kStartedsChild);
    Program run = Start(watch.launcher());
    RunToRestart(run);
    calls_ = watch.calls();
  }

  // The runtime passes its program's end on, and takes its image away.
  void RunUntilKilled(const KillPoint& point) const {
    FileCallWatch watch([this](const fs::path& path) { return IsWatched(path); }, point, {},
                        test::Watched::kStartedsChild);
    Program run = Start(watch.launcher());
    ASSERT_TRUE(test::WaitUntil([&] { return watch.killed(); }, kStartLimit));
    EXPECT_EQ(run.Wait(), kKilled);
    EXPECT_THAT(qor::ListFolder(temporary_.path()), testing::IsEmpty());
  }

  // Nothing but the new AppImage and what was there before.
  void ExpectUpdated() const {
    EXPECT_TRUE(installation_.Read("bin/Varnok.AppImage") == new_);
    EXPECT_FALSE(fs::exists(app_image_.native() + ".new"));
    EXPECT_THAT(FilesBelow(installation_ / ".cache/varnok-ostrel"), testing::IsEmpty());
  }

  const bool mounts_ = test::CanMount();
  test::Installation installation_;
  const test::TempDir temporary_;
  const fs::path app_image_ = installation_ / "bin/Varnok.AppImage";
  const std::string old_ = qor::ReadTextFile(test::AppImage()).value_or("");
  // This AppImage too, told apart by what follows its image, which the runtime does not read.
  const std::string new_ = old_ + "\nv9.1\n";
  test::HttpServer server_;
  std::vector<FileCall> calls_;
};

TEST_F(SelfUpdate, KilledAnywhereItLeavesTheOldProgramOrTheNewAndTheNextStartUpdates) {
  RunWhole();
  ExpectUpdated();
  // The watch sees the program that the runtime started, up to its rename of the new AppImage.
  ASSERT_THAT(calls_, testing::Contains(testing::Field(&FileCall::to, app_image_)));
  // Each run writes the program twice: a few points, and each rename.
  for (const KillPoint& point : test::SpreadKillPoints(calls_, 6, IsRename)) {
    SCOPED_TRACE("killed before " + Describe(point));
    fs::remove_all(installation_ / ".cache");
    installation_.Replace("bin/Varnok.AppImage", old_);
    fs::permissions(app_image_, fs::perms(0755));
    RunUntilKilled(point);
    const std::string left = installation_.Read("bin/Varnok.AppImage");
    EXPECT_TRUE(left == old_ || left == new_);
    EXPECT_EQ(fs::status(app_image_).permissions(), fs::perms(0755));
    for (const auto& [name, contents] : FilesBelow(installation_ / ".cache/varnok-ostrel")) {
      EXPECT_TRUE(name.ends_with(".part") || contents == new_) << name;
    }
    Program again = Start();
    RunToRestart(again);
    ExpectUpdated();
  }
}

}  // namespace

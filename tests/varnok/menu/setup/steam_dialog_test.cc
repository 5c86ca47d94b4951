#include "varnok/menu/setup/steam_dialog.h"

#include <signal.h>
#include <unistd.h>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/python.h"
#include "tests/support/stand_in_programs.h"
#include "tests/support/wait.h"
#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/steam/client.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

// Children of this process that have ended and were not reaped.
int Zombies() {
  int zombies = 0;
  for (const fs::path& process : qor::ListFolder("/proc")) {
    // A process can end between the listing and this read, and other entries of /proc have no such
    // file. Both count as empty and are skipped below.
    const std::string stat = qor::ReadTextFile(process / "stat").value_or("");
    // The program's name stands in brackets and may itself hold spaces or brackets, so the fields
    // are counted from the last closing one.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    const std::vector<std::string_view> fields =
        qor::Split(std::string_view(stat).substr(name_end + 2), ' ');
    // After the name come the state and the parent's id: "12 (sh) Z 7" gives Z and 7, a zombie
    // whose parent is process 7.
    if (fields.size() > 1 && fields[0] == "Z" && fields[1] == std::to_string(getpid())) ++zombies;
  }
  return zombies;
}

// A desktop of its own: HOME with a Steam folder, and stand-ins for the programs that the job
// starts, which write down what they were given.
class SteamDialogTest : public SetupTest {
 protected:
  SteamDialogTest() {
    qor::CreateFolders(home / ".local/share/Steam/userdata/5/config");
    tools.Add("xdg-open",
              "printf '%s\\n' \"$@\" >> \"$HOME/opened\"\n"
              "[ \"$1\" = steam://exit ] && kill \"$(cat \"$HOME/steam.pid\")\"\n"
              "exit 0");
    // The artwork's addresses lead nowhere, without asking the network.
    tools.Add("curl", "exit 6");
  }

  // A process whose name is "steam", as Steam's own is. It is not our child, so that it is reaped
  // as soon as it ends.
  void StartSteam() {
    // The system names a process after the file it was started through, so sleep started by this
    // link is called "steam".
    fs::create_symlink("/bin/sleep", tools / "steam");
    // The shell puts the program in the background, prints its id and ends, which leaves the
    // program without us as its parent. Its output goes elsewhere, because it would otherwise hold
    // the pipe open that RunProcess reads.
    const auto started = qor::RunProcess(
        {{"/bin/sh", "-c", "\"$0\" 600 >/dev/null 2>&1 & echo $!", (tools / "steam").string()}});
    ASSERT_TRUE(started);
    steam_pid = std::stoi(started->output);
    home.Write("steam.pid", std::to_string(steam_pid));
    // The id is known before the new program has replaced the shell's copy, so its name may take a
    // moment to appear.
    EXPECT_TRUE(test::WaitUntil(steam::SteamRunning));
  }
  ~SteamDialogTest() override {
    // The check matters, since kill with 0 would reach the test's own process group.
    if (steam_pid > 0) kill(steam_pid, SIGKILL);
  }
  // Null when no job was started or its result was dismissed. The menu keeps the ownership, so the
  // pointer should not be held across a tap.
  SteamJob* Job() { return Shortcut(*menu).steam_job.get(); }
  void WaitForJob() {
    // Only the two end states count. The frames after it let the dialog show the outcome before
    // the test goes on.
    ASSERT_TRUE(test::WaitUntil([&] {
      const int state = Job()->state;
      return state == kSteamJobAdded || state == kSteamJobFailed;
    }));
    ui.RunFrames();
  }

  // The links are opened by detached children, which may write after the job has ended.
  testing::AssertionResult OpenedInTime(std::string_view expected) {
    if (test::WaitUntil([&] { return home.Read("opened") == expected; }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "opened: " << home.Read("opened");
  }

  int steam_pid = 0;
  // Members are set up in this order: home has to exist before HOME is pointed at it, and all of
  // them are ready when the constructor's body runs.
  test::TempDir home;
  const test::StandInPrograms tools;
  test::ScopedEnv home_variable{"HOME", home.path().string()};
  test::ScopedEnv app_image{"APPIMAGE", "/games/Varnok.AppImage"};
  // These variables are taken away, so that a test run from within a Flatpak or from Steam behaves
  // like any other.
  test::ScopedEnv flatpak{"FLATPAK_ID", std::nullopt};
  test::ScopedEnv steam_game{"SteamGameId", std::nullopt};
  test::ScopedEnv steam_app{"SteamAppId", std::nullopt};
};

// Follows the whole path: Steam is asked to exit, the entry is written while it is closed, and
// Steam is opened again at its games.
TEST_F(SteamDialogTest, ARunningSteamClosesTheEntryIsWrittenAndSteamOpensAgain) {
  StartSteam();
  StartLauncher(Page::kSetupReady);
  Tap(kPadY);
  ASSERT_TRUE(Shortcut(*menu).steam_dialog_open);
  EXPECT_TRUE(Shortcut(*menu).steam_was_running);
  EXPECT_EQ(menu->question_focus, 1) << "the answer that adds";
  Tap(kPadA);
  WaitForJob();
  EXPECT_EQ(Job()->state, kSteamJobAdded);
  EXPECT_TRUE(OpenedInTime("steam://exit\nsteam://open/games\n"));
  EXPECT_TRUE(SteamAdded(*menu));
  // An independent reader of the format checks the file, which has to hold this one entry and no
  // other.
  test::RunPython(R"(
import sys, vdf
entries = vdf.binary_loads(open(sys.argv[1], 'rb').read())['shortcuts']
assert [e['appname'] for e in entries.values()] == ['Varnok Ostrel'], entries)",
                  {home / ".local/share/Steam/userdata/5/config/shortcuts.vdf"});
  ui.Screenshot("steam-added");
  Tap(kPadA);
  EXPECT_EQ(Job(), nullptr) << "the result was dismissed";
  EXPECT_EQ(menu->page, Page::kSetupReady);
}

// Steam runs only in the case where the list cannot be written. There the job has already closed
// it when the write fails, so it must open Steam again despite the failure.
TEST_F(SteamDialogTest, EachFailureShowsItsTextAndAClosedSteamOpensAgain) {
  struct Case {
    std::string_view name;
    std::function<void()> prepare;
    std::string_view message;
    std::string_view opened;
  };
  const Case kCases[] = {
      {"flatpak", [] { qor::SetEnv("FLATPAK_ID", "com.example.Varnok"); },
       "The Flatpak cannot change Steam's files.", ""},
      {"no account", [&] { fs::remove_all(home / ".local/share/Steam/userdata/5"); },
       "Steam wasn't found on this computer, or nobody has signed in to it yet.", ""},
      {"unwritable list",
       [&] {
         // Folders stand where the list and its backup should be, and a folder cannot be written
         // as a file.
         qor::CreateFolders(home / ".local/share/Steam/userdata/5/config/shortcuts.vdf");
         qor::CreateFolders(home / ".local/share/Steam/userdata/5/config/shortcuts.vdf.vn-backup");
       },
       "", "steam://exit\nsteam://open/games\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The opener appends to this file, so the links of an earlier case must go first.
    fs::remove(home / "opened");
    if (!c.opened.empty()) StartSteam();
    c.prepare();
    StartLauncher(Page::kSetupReady);
    OpenSteamDialog(*menu);
    ui.RunFrames();
    Tap(kPadA);
    WaitForJob();
    ASSERT_EQ(Job()->state, kSteamJobFailed);
    EXPECT_THAT(Job()->message, testing::HasSubstr(c.message));
    if (c.opened.empty()) {
      // Read gives this text for a file that does not exist, which means that the opener was never
      // started.
      EXPECT_EQ(home.Read("opened"), "<missing>");
    } else {
      EXPECT_TRUE(OpenedInTime(c.opened));
    }
    EXPECT_FALSE(SteamAdded(*menu));
    // Puts back what the case changed: the variable, the account's folder and the link named
    // steam, which StartSteam could not create a second time.
    qor::UnsetEnv("FLATPAK_ID");
    qor::CreateFolders(home / ".local/share/Steam/userdata/5/config");
    fs::remove(tools / "steam");
  }
  EXPECT_EQ(log.Count("VN launcher: Add to Steam failed: "), 3);
}

TEST_F(SteamDialogTest, StartedFromSteamTheGameCountsAsAddedAndNoJobStarts) {
  const test::ScopedEnv from_steam("SteamGameId", "1234");
  StartLauncher(Page::kSetupReady);
  // The answer is not there in the first frame, so frames are run until it is.
  ASSERT_TRUE(test::WaitUntil([&] {
    ui.RunFrames();
    return SteamAdded(*menu);
  }));
  // The same two presses that start the job in the first test start none here, and B then goes
  // back one step as usual.
  Tap(kPadY);
  Tap(kPadA);
  EXPECT_EQ(Job(), nullptr);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSetupVoice);
}

TEST_F(SteamDialogTest, ALinkReachesTheOpenerAsOneArgumentAndLeavesNoZombie) {
  // Holds a space, quotes and other characters that a shell would act on. Had a shell read the
  // link, it would have been split or would have created the file "pwned".
  const std::string link = "https://example.invalid/a b?x=$(touch pwned);'q'\"&z";
  OpenUrl(link);
  // The opener's shell creates its file before it writes the line.
  EXPECT_TRUE(OpenedInTime(link + "\n"));
  // The opener may still be running when its line is there, so the check waits until it has ended
  // and been reaped.
  EXPECT_TRUE(test::WaitUntil([] { return Zombies() == 0; }));
  EXPECT_FALSE(fs::exists("pwned"));

  // With this variable set a link is logged but not opened, so the record keeps its single line.
  const test::ScopedEnv no_open("VN_DEV_NO_OPEN", "1x");
  OpenUrl("https://example.invalid/other");
  OpenUrl("");
  EXPECT_TRUE(log.Has("VN launcher: opening https://example.invalid/other"));
  EXPECT_EQ(home.Read("opened"), link + "\n");
}

}  // namespace
}  // namespace varnok::menu

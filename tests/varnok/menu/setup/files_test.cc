/*
 * Drives the setup's game files step through its file browser and checks what a pick leads to.
 * Executable and Package build the game data in memory, and the tests write it into temporary
 * folders. Pick then works the pad as a player would, and WaitForInstall runs frames until the
 * step has dropped its install job. The outcome shows in the step's message, the current page, the
 * saved settings and the folders that setup_done put into told.
 */
#include "sample/tools/formats/package_writer.h"
#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/setup/file_browser.h"
#include "varnok/menu/setup/files_step.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

// The few header fields of an executable that tell its title.
std::string Executable(uint32_t title) {
  // Zeroes fill the 64 bytes, so what is not set below reads as 0.
  std::string bytes(64, '\0');
  const auto put = [&](size_t at, uint32_t value) {
    // The highest byte goes first: put(52, 0x4E2B7D30) leaves 4E 2B 7D 30 at offsets 52 to 55.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  bytes.replace(0, 4, "XEX2");
  put(20, 1);
  put(24, 0x00040006);
  put(28, 40);
  put(52, title);
  return bytes;
}

// A whole package with the title that the step accepts. The large level.bin gives it a body, so
// that its first half is a cut package, and readme.txt is small enough to be read back after the
// install.
sample::Bytes Package() {
  const std::string xex = Executable(0x4E2B7D30);
  return sample::WritePackage({{"default.xex", {xex.begin(), xex.end()}},
                               {"data/level.bin", sample::Bytes(200'000, 7)},
                               {"readme.txt", {'h', 'i'}}});
}

// Starts each test on the game files step, with the install going below the test's own user
// folder. The told list records the calls of setup_done, so an empty list means that the step has
// not ended.
class FilesTest : public SetupTest {
 protected:
  void SetUp() override {
    StartLauncher(Page::kGameFiles);
    menu->launcher.setup_game_folder = user_dir / "game";
    menu->launcher.setup_done = [this](fs::path folder) { told.push_back(folder); };
  }

  // Opens the browser in the folder, and picks the entry of that name, or the folder itself.
  void Pick(const fs::path& folder, std::string_view name = {}) {
    // The browser opens in the stored folder, which saves walking there entry by entry.
    menu->settings.Store("setup_browse_dir", folder.string());
    // The waits here and below are longer than the 0.25 s for which a newly opened screen ignores
    // presses.
    Wait(0.4);
    Tap(name.empty() ? kPadX : kPadA);
    Wait(0.3);
    // In the browser X takes the open folder itself, while A takes the entry in focus.
    if (name.empty()) return Tap(kPadX);
    FileBrowser& browser = menu->State<FileBrowser>();
    const auto& entries = browser.browse_entries;
    // The entry's place in the list becomes the focused row. A missing name ends only Pick, not
    // the test that called it.
    const auto found = std::ranges::find(entries, name, &BrowseEntry::name);
    ASSERT_NE(found, entries.end()) << name;
    browser.browse_row = static_cast<int>(found - entries.begin());
    Tap(kPadA);
  }
  FilesStep& files_step() { return menu->State<FilesStep>(); }
  void WaitForInstall() {
    // At most 2000 waits of 0.02 s, which is 40 s of menu time. It returns at the limit too, so
    // the checks after it have to tell whether the install ended well.
    for (int frame = 0; frame < 2000 && files_step().install_job; ++frame) Wait(0.02);
  }

  test::TempDir files;
  std::vector<fs::path> told;
};

// Goes from failure to failure in one menu, so it also shows that a bad pick leaves the step fit
// for the next one.
TEST_F(FilesTest, BadGameFilesShowTheirMessageAndKeepTheStepUntilAGoodPick) {
  files.Write("other/default.xex", Executable(0x41560817));
  fs::create_directories(files / "empty");
  files.Write("picks/notes.txt", "not a package");
  const sample::Bytes package = Package();
  files.Write("picks/short", std::span(package).first(package.size() / 2));
  struct Case {
    fs::path folder;
    std::string_view name;
    std::string_view message;
  };
  const Case kCases[] = {
      {files / "other", "",
       "That folder holds another game (title 41560817), not Varnok (4E2B7D30)."},
      {files / "empty", "",
       "No Varnok package in that folder. Select the package file itself (in 4E2B7D30\\000D0000)."},
      {files / "picks", "notes.txt", "This is not an Xbox 360 package."},
  };
  for (const Case& c : kCases) {
    // These picks are refused at once, with no job to wait for.
    Pick(c.folder, c.name);
    EXPECT_EQ(files_step().files_message, c.message);
    EXPECT_EQ(menu->page, Page::kGameFiles);
  }
  // A cut package gets as far as an install job, so its message is there only after the wait.
  Pick(files / "picks", "short");
  WaitForInstall();
  EXPECT_THAT(files_step().files_message, testing::StartsWith("The package is cut short ("));
  user_dir.Write("blocker", "a file where the game folder would go");
  // The parent of this game folder is a plain file, so the folder cannot be made. The same cut
  // package now gives the message about the folder.
  menu->launcher.setup_game_folder = user_dir / "blocker" / "game";
  Pick(files / "picks", "short");
  WaitForInstall();
  EXPECT_THAT(files_step().files_message, testing::HasSubstr("(is the folder writable"));
  EXPECT_TRUE(told.empty());
  ui.Screenshot("files-failed");

  menu->launcher.setup_game_folder = user_dir / "game";
  // The package lies two folders below the picked one, in the layout that the message for the
  // empty folder names.
  files.Write("good/4E2B7D30/000D0000/package", package);
  Pick(files / "good");
  WaitForInstall();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], user_dir / "game");
  EXPECT_EQ(user_dir.Read("game/readme.txt"), "hi");
  EXPECT_NE(menu->page, Page::kGameFiles);
  EXPECT_EQ(Saved("game_dir"), "") << "a package goes to the default folder, found without it";
  EXPECT_EQ(Saved("setup_browse_dir"), (files / "good").string());
}

// Both folders hold the right title and end the step without an install. Settings are lines of
// text, so a path with a line break is handed over but not saved, and game_dir keeps the first
// folder.
TEST_F(FilesTest, AnUnpackedFolderEndsTheStepAtOnceAndOnlyAStorableOneIsSaved) {
  for (const fs::path& name : {fs::path("plain"), fs::path("two\nlines")}) {
    files.Write(name / "default.xex", Executable(0x4E2B7D30));
    const test::ScopedEnv home("HOME", (files / name).string());
    // The callback is handed out once and then gone, so each round sets it again.
    menu->launcher.setup_done = [this](fs::path folder) { told.push_back(folder); };
    Show(Page::kGameFiles);
    Wait(0.4);
    Tap(kPadX);
    Wait(0.3);
    Tap(kPadX);
    EXPECT_EQ(menu->page, Page::kShaders);
    // Without this the next round could open in a remembered folder instead of its own HOME.
    menu->settings.Erase("setup_browse_dir");
  }
  EXPECT_THAT(told, testing::ElementsAre(files / "plain", files / "two\nlines"));
  EXPECT_EQ(Saved("game_dir"), (files / "plain").string());
  EXPECT_THAT(user_dir.Read("varnok-settings.txt"), testing::Not(testing::HasSubstr("lines")));
}

TEST_F(FilesTest, XChoosesTheFolderCardAndBackQuits) {
  const test::ScopedEnv home("HOME", files.path().string());
  ui.MoveMouse(1, 1);
  // Press and release both come before the next frame, so the press has to be kept until that
  // frame reads it. With X and A down together, X decides.
  GameMenuPad(kPadX | kPadA, 0, 0);
  GameMenuPad(0, 0, 0);
  ui.RunFrames();
  EXPECT_EQ(files_step().files_choice, kFolderCard);
  EXPECT_EQ(menu->State<FileBrowser>().browse_folder, files.path());
  Tap(kPadB);
  EXPECT_TRUE(menu->State<FileBrowser>().browse_open) << "presses wait 0.25 s after it opens";
  Wait(0.3);
  Tap(kPadB);
  EXPECT_FALSE(menu->State<FileBrowser>().browse_open);
  Wait(0.3);
  Tap(kPadY);
  EXPECT_TRUE(files_step().files_help);
  Tap(kPadB);
  EXPECT_EQ(quits, 1);
}

TEST_F(FilesTest, TheMouseMovesNoCardWhileAPackageInstalls) {
  // Takes a point of the stage and moves the mouse to the display pixel where it lies.
  const auto move_to = [&](float x, float y) {
    const ImVec2 point = Stage(ImGui::GetIO().DisplaySize).At(x, y);
    ui.MoveMouse(point.x, point.y);
  };
  // The first position of the pointer is no move.
  ui.MoveMouse(1, 1);
  files_step().files_choice = kPackageCard;
  move_to(860, 340);
  ASSERT_EQ(files_step().files_choice, kFolderCard) << "the folder card lies under the mouse";

  files_step().files_choice = kPackageCard;
  // A bare Progress with no install behind it is enough to make the step count as busy. Nothing
  // would ever end it, so the test clears it itself.
  files_step().install_job = std::make_shared<install::Progress>();
  // Still over the folder card, as the move before showed, so only the job can keep the choice
  // where it is.
  move_to(870, 345);
  EXPECT_EQ(files_step().files_choice, kPackageCard);
  files_step().install_job = nullptr;
}

}  // namespace
}  // namespace varnok::menu

/*
 * Checks the folder browser of the setup on two levels: its listing and text functions, called
 * directly, and the browser itself, opened from the game files page and steered with pad taps. The
 * steered tests read the outcome from the browser's state, the log and the setting
 * setup_browse_dir, which also decides where the browser opens. Folders without read permission
 * need a process that has given up its rights, so those steps are methods of a fixture built by
 * hand, and the plain tests at the end start them. There the order is fixed: make the tree, drop
 * the rights, then build the fixture.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <functional>

#include "qor/base/file.h"
#include "tests/support/own_process.h"
#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/kit/palette.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/setup/file_browser.h"
#include "varnok/menu/widgets/prompts.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

// Marks folders with a trailing slash, so that one comparison covers both the order and the kind
// of each entry.
std::vector<std::string> Names(const std::vector<BrowseEntry>& entries) {
  std::vector<std::string> names;
  for (const BrowseEntry& entry : entries) names.push_back(entry.name + (entry.is_dir ? "/" : ""));
  return names;
}

// Of the eleven entries made here eight may show. The hidden file, the hidden folder, the dangling
// link and the pipe stay out, and "link to zz" counts as a folder because its target is one. Among
// the files "b\xff\xfe" sorts between "apple" and "Readme"; it is not valid UTF-8 and must still
// be listed unchanged.
TEST(FileBrowserListing, FoldersComeFirstByCaselessBytesAndOnlyWhatCanBeOpenedShows) {
  test::TempDir tree;
  for (const char* name : {"Zebra", "apple", "Readme", ".hidden", "aa", "b\xff\xfe"}) {
    tree.Write(name, "x");
  }
  fs::create_directories(tree / "zz");
  fs::create_directories(tree / "Docs");
  fs::create_directories(tree / ".config");
  fs::create_directory_symlink(tree / "zz", tree / "link to zz");
  fs::create_symlink(tree / "nowhere", tree / "broken");
  // Opening a pipe to read it waits for a writer, so a pipe offered as a file could hang whoever
  // picks it.
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0600), 0);
  std::error_code error;
  const auto listed = ListFolder(tree.path(), error);
  ASSERT_TRUE(listed);
  EXPECT_THAT(Names(*listed), testing::ElementsAre("Docs/", "link to zz/", "zz/", "aa", "apple",
                                                   "b\xff\xfe", "Readme", "Zebra"));
  EXPECT_FALSE(error);
  // A failure gives no list at all and sets the error, which tells it apart from an empty folder.
  // The check before this one makes sure that a success leaves the error clear.
  EXPECT_FALSE(ListFolder(tree / "missing", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(FileBrowserListing, AFolderOfThousandsKeepsTheFirstFourThousandSorted) {
  test::TempDir tree;
  // The names are written from 4099 down to 0, so a listing in the order of creation would fail
  // the check for sorting. Padding to five digits makes the byte order the same as the order of
  // the numbers.
  for (int i = 0; i < 4100; ++i) tree.Write(fmt::format("file{:05}", 4099 - i), "");
  std::error_code error;
  const auto listed = ListFolder(tree.path(), error);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), kBrowseMaxEntries);
  // The names hold no capitals, so the byte order of the names is the browser's order.
  EXPECT_TRUE(std::ranges::is_sorted(*listed, std::less{}, &BrowseEntry::name));
}

// The help above the list names the buttons as the prompt strip below it shows them.
TEST(FileBrowserHelp, NamesTheButtonsOfThePromptStrip) {
  using kit::Button, kit::Style;
  // The keyboard case takes its texts from KeyCaption and not from literals, so it follows the
  // captions if they change.
  const struct {
    Style style;
    std::string open, pick;
  } kCases[] = {
      {Style::Keyboard, std::string(KeyCaption(Button::A)), std::string(KeyCaption(Button::X))},
      {Style::Xbox360, "A", "X"},
      {Style::SteamDeck, "A", "X"},
      {Style::PlayStation5, "Cross", "Square"},
  };
  for (const auto& c : kCases) {
    EXPECT_THAT(BrowseHelp(c.style),
                testing::AllOf(testing::HasSubstr(fmt::format("Open folders with {}. ", c.open)),
                               testing::HasSubstr(fmt::format("press {} in the folder", c.pick))))
        << kit::StyleName(c.style);
  }
  // If the key's caption were "A" too, the keyboard case would pass even for a help text that
  // ignores the style.
  EXPECT_NE(KeyCaption(Button::A), "A");
}

TEST(FileBrowserListing, SizesReadInTheLargestWholeUnit) {
  // The unit is chosen before rounding: 1048575 bytes are one short of a megabyte, so they stay in
  // KB and round up to 1024. Gigabytes get one decimal: 5,500,000,000 / 1,073,741,824 is about
  // 5.12, shown as 5.1.
  const std::pair<uint64_t, std::string_view> kSizes[] = {{0, "0 KB"},
                                                          {1048575, "1024 KB"},
                                                          {1048576, "1 MB"},
                                                          {1073741824, "1.0 GB"},
                                                          {5'500'000'000, "5.1 GB"}};
  for (auto [size, text] : kSizes) EXPECT_EQ(SizeText(size), text) << size;
}

class BrowserTest : public SetupTest {
 protected:
  // The remembered folder makes the browser open at the tree, where it lists "..", "one" and "two"
  // as rows 0 to 2. The tests count on these positions.
  void SetUp() override {
    tree.Write("one/package", "x");
    tree.Write("one/readme", "x");
    fs::create_directories(tree / "two");
    StartLauncher(Page::kGameFiles, fmt::format("setup_browse_dir = {}\n", tree.path().string()));
    Tap(kPadA);
    Wait(0.3);
  }
  // A reference to the live state, so a test can also move the cursor or replace the whole browser
  // through it.
  FileBrowser& browser() { return menu->State<FileBrowser>(); }

  test::TempDir tree;
};

TEST_F(BrowserTest, RowsWrapFoldersOpenAndAPickedFileStoresItsFolder) {
  EXPECT_EQ(browser().browse_folder, tree.path());
  EXPECT_EQ(browser().browse_row, 1) << "the entry after ..";
  // From row 1 the first tap goes to 0 and the second wraps round to 2; one tap more returns to
  // row 1, the folder "one".
  Tap(kPadUp);
  Tap(kPadUp);
  EXPECT_EQ(browser().browse_row, 2) << "from the first to the last";
  Tap(kPadUp);
  Tap(kPadRight);
  EXPECT_EQ(browser().browse_folder, tree / "one");
  Tap(kPadLeft);
  EXPECT_EQ(browser().browse_folder, tree.path());
  // Works only if going up has left the cursor on "one", the folder just left. Inside it the
  // cursor starts on "package", so one step down reaches "readme".
  Tap(kPadA);
  Tap(kPadDown);
  Tap(kPadA);
  EXPECT_FALSE(browser().browse_open);
  EXPECT_TRUE(log.Has(
      fmt::format("VN setup: our file browser picked {}/one/readme", tree.path().string())));
  // The folder of the picked file is remembered, not the file, so that the next opening has
  // something to list.
  EXPECT_EQ(Saved("setup_browse_dir"), (tree / "one").string());
}

TEST_F(BrowserTest, AFolderThatVanishedKeepsTheListingAndAtTheRootXPicksIt) {
  // The folder goes from the disk while the browser still lists it, so entering it fails only at
  // the tap. All three old entries must stay, or the user would be left without a list.
  fs::remove_all(tree / "two");
  browser().browse_row = 2;
  Tap(kPadA);
  EXPECT_EQ(browser().browse_folder, tree.path());
  EXPECT_EQ(browser().browse_entries.size(), 3u);
  EXPECT_EQ(browser().browse_message,
            "That folder cannot be opened. The system says: No such file or directory.");
  EXPECT_TRUE(log.Has(
      fmt::format("VN setup: our file browser cannot open {}/two (No such file or directory)",
                  tree.path().string())));
  ui.Screenshot("browser-vanished");

  // The root has no folder above it and so no ".." row, which is why the cursor starts at 0 here
  // and not at 1. The load also has to clear the message of the failed one.
  BrowseLoad(browser(), "/");
  EXPECT_NE(browser().browse_entries.front().name, "..");
  EXPECT_EQ(browser().browse_row, 0);
  EXPECT_TRUE(browser().browse_message.empty());
  // Left and X go down in the same step. Left has nowhere to go from the root and must not keep X
  // from picking it.
  GameMenuPad(kPadLeft | kPadX, 0, 0);
  GameMenuPad(0, 0, 0);
  ui.RunFrames();
  EXPECT_TRUE(log.Has("VN setup: our file browser picked /"));
}

// As when no folder at all could be listed.
TEST_F(BrowserTest, WithNothingListedXPicksNothingAndTheListOnlySaysWhy) {
  // A failed load keeps the old listing, so the state is replaced first; otherwise the entries
  // from SetUp would still be there.
  browser() = FileBrowser{.browse_open = true};
  BrowseLoad(browser(), tree / "missing");
  ASSERT_TRUE(browser().browse_entries.empty());
  // Where "This folder is empty." would begin, and the line that says why.
  const test::Picture picture = ui.Screenshot("browser-nothing-listed");
  EXPECT_TRUE(test::PlainAround(picture, 200, 292));
  EXPECT_FALSE(test::PlainAround(picture, 200, 600));
  Tap(kPadX);
  EXPECT_TRUE(browser().browse_open);
  EXPECT_FALSE(log.Has("VN setup: our file browser picked"));
  // Still the folder that SetUp stored, since nothing was picked.
  EXPECT_EQ(Saved("setup_browse_dir"), tree.path().string());
}

TEST_F(BrowserTest, PlacesFollowTheEnvironmentAndTheBumpersCycleThem) {
  {
    // Lives in a block of its own, so that this guard has ended before the next one sets HOME
    // again.
    const test::ScopedEnv home("HOME", std::nullopt);
    const std::vector<Place> places = BrowsePlaces();
    EXPECT_EQ(places.front().path, "/");
    EXPECT_EQ(places.back().label, "Computer");
  }
  const test::ScopedEnv home("HOME", tree.path().string());
  // HOME and this folder change after the browser has opened, so the bumpers have to look up the
  // places when they are pressed. The first is the home folder, then Downloads, and the last is
  // the root.
  fs::create_directories(tree / "Downloads");
  Tap(kPadRightBumper);
  EXPECT_EQ(browser().browse_folder, tree / "Downloads");
  Tap(kPadLeftBumper);
  EXPECT_EQ(browser().browse_folder, tree.path());
  Tap(kPadLeftBumper);
  EXPECT_EQ(browser().browse_folder, "/") << "from the first place to the last";
}

// The superuser lists every folder, so these cases look at folders that cannot be read as a user
// without rights, in a process of their own, which makes and ends the fixture.
class UnreadableFolderTest : public SetupTest {
 public:
  // Takes the steps as a pointer to a method, because the fixture may only be built inside the new
  // process, after the rights are gone.
  static void InOwnProcess(void (UnreadableFolderTest::*steps)()) {
    test::RunInOwnProcess([steps] {
      // Declared before the fixture and so removed after it: the fixture is a temporary that ends
      // with its statement, and its destructor unlocks the folders first.
      const test::TempDir tree;
      // Permissions do not stop the superuser, so going on with full rights would let the locked
      // folders open and the steps fail for the wrong reason.
      ASSERT_TRUE(test::DropRights(tree.path())) << "no user without rights";
      (UnreadableFolderTest(tree.path()).*steps)();
    });
  }
  // A folder without any permissions cannot be listed, so its contents could not be deleted with
  // the tree.
  ~UnreadableFolderTest() override {
    for (const fs::path& folder : locked_) fs::permissions(folder, fs::perms(0755));
  }

  void ARememberedFolderThatCannotBeReadOpensTheNearestAboveItThatCan();
  void WithNothingAboveItThatCanBeReadHomeOpensElseTheRoot();
  void EnteringAFolderThatCannotBeReadSaysWhyAndKeepsTheListing();

 private:
  // Private, so that a fixture can only come from InOwnProcess.
  explicit UnreadableFolderTest(fs::path tree) : tree_(std::move(tree)) {}
  // Only here because the base class testing::Test leaves it pure virtual; the steps are called by
  // their pointer instead.
  void TestBody() override {}

  fs::path Folder(const fs::path& name) {
    fs::create_directories(tree_ / name);
    return tree_ / name;
  }
  // Makes the folder if needed and takes away all its permissions, the owner's included. Anything
  // inside has to be made beforehand, as nothing can be added afterwards.
  fs::path Lock(const fs::path& name) {
    const fs::path folder = Folder(name);
    fs::permissions(folder, fs::perms::none);
    locked_.push_back(folder);
    return folder;
  }
  // Starts the launcher anew each time, because the remembered folder is only looked at when the
  // browser opens.
  void OpenBrowser(const fs::path& remembered) {
    StartLauncher(Page::kGameFiles, fmt::format("setup_browse_dir = {}\n", remembered.string()));
    Tap(kPadA);
    Wait(0.3);
  }
  FileBrowser& browser() { return menu->State<FileBrowser>(); }
  // Compares whole lines. The log line for a remembered folder is the plain "cannot open" line
  // with more text at its end, so a search for a part could not tell the two apart.
  bool Logged(std::string_view line) const { return std::ranges::count(log.lines(), line) > 0; }

  const fs::path tree_;
  std::vector<fs::path> locked_;
};

// A folder just below the root that this user cannot list, as the superuser's own usually is.
fs::path TopFolderThatCannotBeRead() {
  for (const fs::directory_entry& entry : fs::directory_iterator("/")) {
    // Links are skipped, since what they lead to may lie elsewhere and have other folders above
    // it.
    if (!entry.is_directory() || entry.is_symlink()) continue;
    // opendir is used for its errno, which is read right after the call. The pointer closes each
    // folder that did open and does nothing for one that did not.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(entry.path().c_str()), closedir);
    if (!listing && errno == EACCES) return entry.path();
  }
  // An empty path means that none was found; the caller has to check for it.
  return {};
}

void UnreadableFolderTest::ARememberedFolderThatCannotBeReadOpensTheNearestAboveItThatCan() {
  Folder("games/locked/inside");
  Lock("games/locked");
  Folder("outer/inner");
  Lock("outer");
  const struct {
    // From "games/locked" one step up is enough. Above "outer/inner" the first folder, "outer", is
    // locked as well, so the search has to go on to the tree.
    fs::path remembered, opens;
  } kCases[] = {
      {tree_ / "games/locked", tree_ / "games"},
      // Behind a folder that cannot be read, it cannot even be looked at.
      {tree_ / "outer/inner", tree_},
  };
  for (const auto& c : kCases) {
    OpenBrowser(c.remembered);
    EXPECT_EQ(browser().browse_folder, c.opens);
    EXPECT_EQ(browser().browse_row, 1) << "the entry after ..";
    // The message for the user gives only the folder's name, the log its whole path.
    EXPECT_EQ(browser().browse_message,
              fmt::format("The folder you used last, {}, cannot be opened (Permission denied), so "
                          "here is the nearest folder above it that can be.",
                          c.remembered.filename().string()));
    EXPECT_TRUE(Logged(fmt::format(
        "VN setup: our file browser cannot open {} (Permission denied), the folder it remembers",
        c.remembered.string())));
    EXPECT_TRUE(Logged("VN setup: our file browser opened at " + c.opens.string()));
  }
}

void UnreadableFolderTest::WithNothingAboveItThatCanBeReadHomeOpensElseTheRoot() {
  // Any folder in the tree has a readable one above it, so these cases need one directly below the
  // root. The root does not count as the nearest folder above: home comes first, and the root only
  // when home fails too.
  const fs::path top = TopFolderThatCannotBeRead();
  ASSERT_FALSE(top.empty()) << "no folder below the root that a user without rights cannot list";
  const fs::path home = Folder("home"), locked_home = Lock("locked home");
  const fs::path file = tree_ / "a file";
  ASSERT_TRUE(qor::WriteFileAtomic(file, "x"));
  // Builds the message for a remembered folder that is refused. The cases without this text are
  // those where the remembered folder is gone or is a file, which needs no explanation.
  const auto last = [](const fs::path& remembered, std::string_view instead) {
    return fmt::format(
        "The folder you used last, {}, cannot be opened (Permission denied), so here is {}.",
        remembered.filename().string(), instead);
  };
  const struct {
    fs::path remembered;
    std::optional<fs::path> home;
    fs::path opens;
    std::string said;
  } kCases[] = {
      {top, home, home, last(top, "your home folder")},
      {top / "games", home, home, last(top / "games", "your home folder")},
      {top, locked_home, "/", last(top, "the top folder of the computer")},
      {top, std::nullopt, "/", last(top, "the top folder of the computer")},
      // One that is gone, or is a file, is as good as none, as an empty HOME is.
      {tree_ / "gone", home, home, ""},
      {file, home, home, ""},
      {tree_ / "gone", fs::path(), "/", ""},
      {tree_ / "gone", locked_home, "/",
       "Your home folder cannot be opened (Permission denied), so here is the top folder of the "
       "computer."},
  };
  for (const auto& c : kCases) {
    // Set before the launcher starts and ended with each round, so no case sees the HOME of the
    // one before.
    const test::ScopedEnv home_variable("HOME",
                                        c.home ? std::optional(c.home->string()) : std::nullopt);
    OpenBrowser(c.remembered);
    EXPECT_EQ(browser().browse_folder, c.opens) << c.remembered << " " << c.home.value_or("");
    EXPECT_EQ(browser().browse_message, c.said) << c.remembered << " " << c.home.value_or("");
    EXPECT_TRUE(Logged("VN setup: our file browser opened at " + c.opens.string()));
  }
  EXPECT_TRUE(Logged(
      fmt::format("VN setup: our file browser cannot open {} (Permission denied), the home folder",
                  locked_home.string())));
}

void UnreadableFolderTest::EnteringAFolderThatCannotBeReadSaysWhyAndKeepsTheListing() {
  Lock("locked");
  Folder("open");
  OpenBrowser(tree_);
  ASSERT_EQ(browser().browse_folder, tree_);
  EXPECT_TRUE(browser().browse_message.empty());
  // The folders sort as "locked", then "open", so the cursor starts on the locked one. It is
  // asserted because the next tap would otherwise test another folder.
  ASSERT_EQ(browser().browse_entries.at(browser().browse_row).name, "locked");
  Tap(kPadA);
  EXPECT_EQ(browser().browse_folder, tree_);
  EXPECT_EQ(browser().browse_entries.size(), 3u);
  EXPECT_EQ(browser().browse_message,
            "That folder cannot be opened. The system says: Permission denied.");
  EXPECT_TRUE(Logged(fmt::format("VN setup: our file browser cannot open {} (Permission denied)",
                                 (tree_ / "locked").string())));
  // One step down reaches "open" only because the failed attempt left the cursor on "locked".
  // Opening a folder that works must then clear the message.
  Tap(kPadDown);
  Tap(kPadA);
  EXPECT_EQ(browser().browse_folder, tree_ / "open");
  EXPECT_TRUE(browser().browse_message.empty());
}

// A plain TEST and not TEST_F, which would build the fixture in the test program itself, with the
// rights it was started with.
TEST(UnreadableFolder, ARememberedFolderThatCannotBeReadOpensTheNearestAboveItThatCan) {
  UnreadableFolderTest::InOwnProcess(
      &UnreadableFolderTest::ARememberedFolderThatCannotBeReadOpensTheNearestAboveItThatCan);
}

TEST(UnreadableFolder, WithNothingAboveItThatCanBeReadHomeOpensElseTheRoot) {
  UnreadableFolderTest::InOwnProcess(
      &UnreadableFolderTest::WithNothingAboveItThatCanBeReadHomeOpensElseTheRoot);
}

TEST(UnreadableFolder, EnteringAFolderThatCannotBeReadSaysWhyAndKeepsTheListing) {
  UnreadableFolderTest::InOwnProcess(
      &UnreadableFolderTest::EnteringAFolderThatCannotBeReadSaysWhyAndKeepsTheListing);
}

}  // namespace
}  // namespace varnok::menu

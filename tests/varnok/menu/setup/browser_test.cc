#include <sys/stat.h>

#include <functional>

#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/setup/file_browser.h"
#include "varnok/menu/widgets/prompts.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<BrowseEntry>& entries) {
  std::vector<std::string> names;
  for (const BrowseEntry& entry : entries) names.push_back(entry.name + (entry.is_dir ? "/" : ""));
  return names;
}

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
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0600), 0);
  const auto listed = ListFolder(tree.path());
  ASSERT_TRUE(listed);
  EXPECT_THAT(Names(*listed), testing::ElementsAre("Docs/", "link to zz/", "zz/", "aa", "apple",
                                                   "b\xff\xfe", "Readme", "Zebra"));
  EXPECT_FALSE(ListFolder(tree / "missing"));
}

TEST(FileBrowserListing, AFolderOfThousandsKeepsTheFirstFourThousandSorted) {
  test::TempDir tree;
  for (int i = 0; i < 4100; ++i) tree.Write(fmt::format("file{:05}", 4099 - i), "");
  const auto listed = ListFolder(tree.path());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), kBrowseMaxEntries);
  // The names hold no capitals, so the byte order of the names is the browser's order.
  EXPECT_TRUE(std::ranges::is_sorted(*listed, std::less{}, &BrowseEntry::name));
}

// The help above the list names the buttons as the prompt strip below it shows them.
TEST(FileBrowserHelp, NamesTheButtonsOfThePromptStrip) {
  using kit::Button, kit::Style;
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
  EXPECT_NE(KeyCaption(Button::A), "A");
}

TEST(FileBrowserListing, SizesReadInTheLargestWholeUnit) {
  const std::pair<uint64_t, std::string_view> kSizes[] = {{0, "0 KB"},
                                                          {1048575, "1024 KB"},
                                                          {1048576, "1 MB"},
                                                          {1073741824, "1.0 GB"},
                                                          {5'500'000'000, "5.1 GB"}};
  for (auto [size, text] : kSizes) EXPECT_EQ(SizeText(size), text) << size;
}

class BrowserTest : public SetupTest {
 protected:
  void SetUp() override {
    tree.Write("one/package", "x");
    tree.Write("one/readme", "x");
    fs::create_directories(tree / "two");
    StartLauncher(Page::kGameFiles, fmt::format("setup_browse_dir = {}\n", tree.path().string()));
    Tap(kPadA);
    Wait(0.3);
  }
  FileBrowser& browser() { return menu->State<FileBrowser>(); }

  test::TempDir tree;
};

TEST_F(BrowserTest, RowsWrapFoldersOpenAndAPickedFileStoresItsFolder) {
  EXPECT_EQ(browser().browse_folder, tree.path());
  EXPECT_EQ(browser().browse_row, 1) << "the entry after ..";
  Tap(kPadUp);
  Tap(kPadUp);
  EXPECT_EQ(browser().browse_row, 2) << "from the first to the last";
  Tap(kPadUp);
  Tap(kPadRight);
  EXPECT_EQ(browser().browse_folder, tree / "one");
  Tap(kPadLeft);
  EXPECT_EQ(browser().browse_folder, tree.path());
  Tap(kPadA);
  Tap(kPadDown);
  Tap(kPadA);
  EXPECT_FALSE(browser().browse_open);
  EXPECT_TRUE(log.Has(
      fmt::format("VN setup: our file browser picked {}/one/readme", tree.path().string())));
  EXPECT_EQ(Saved("setup_browse_dir"), (tree / "one").string());
}

TEST_F(BrowserTest, AFolderThatVanishedKeepsTheListingAndAtTheRootXPicksIt) {
  fs::remove_all(tree / "two");
  browser().browse_row = 2;
  Tap(kPadA);
  EXPECT_EQ(browser().browse_folder, tree.path());
  EXPECT_EQ(browser().browse_entries.size(), 3u);
  EXPECT_EQ(browser().browse_message, "That folder cannot be opened.");
  ui.Screenshot("browser-vanished");

  BrowseLoad(browser(), "/");
  EXPECT_NE(browser().browse_entries.front().name, "..");
  EXPECT_EQ(browser().browse_row, 0);
  EXPECT_TRUE(browser().browse_message.empty());
  GameMenuPad(kPadLeft | kPadX, 0, 0);
  GameMenuPad(0, 0, 0);
  ui.RunFrames();
  EXPECT_TRUE(log.Has("VN setup: our file browser picked /"));
}

TEST_F(BrowserTest, PlacesFollowTheEnvironmentAndTheBumpersCycleThem) {
  {
    const test::ScopedEnv home("HOME", std::nullopt);
    const std::vector<Place> places = BrowsePlaces();
    EXPECT_EQ(places.front().path, "/");
    EXPECT_EQ(places.back().label, "Computer");
  }
  const test::ScopedEnv home("HOME", tree.path().string());
  fs::create_directories(tree / "Downloads");
  Tap(kPadRightBumper);
  EXPECT_EQ(browser().browse_folder, tree / "Downloads");
  Tap(kPadLeftBumper);
  EXPECT_EQ(browser().browse_folder, tree.path());
  Tap(kPadLeftBumper);
  EXPECT_EQ(browser().browse_folder, "/") << "from the first place to the last";
}

}  // namespace
}  // namespace varnok::menu

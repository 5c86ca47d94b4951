/*
 * Checks the soldier name step: the on-screen keys, typing on a real keyboard, the rules for a
 * name and where saving or leaving leads. Open begins the step inside or outside the setup, and
 * PressKey puts the focus on a key and taps A. Both ways of typing fill the same draft, which
 * saving turns into player_name. The key moves and the name rules are tested without a menu.
 */
#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/guest/identity.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/setup/name_step.h"
#include "varnok/menu/setup/on_screen_keyboard.h"

namespace varnok::menu {
namespace {

// The key's index in OnKeys. A label that is not there gives the number of keys, one past the end,
// so callers must pass a real one.
int KeyNamed(std::string_view label) {
  const auto& keys = OnKeys();
  return static_cast<int>(std::ranges::find(keys, label, &OnKey::label) - keys.begin());
}

// Up and down wrap between the first and last rows and are not always each other's reverse: up
// from 1 gives CAPS, but down from CAPS gives 3, the key nearest to it.
TEST(OnScreenKeyboard, MovesWrapAndGoToTheNearestKeyOfTheNextRow) {
  struct Case {
    std::string_view from;
    int across;
    int vertical;
    std::string_view to;
  };
  const Case kCases[] = {
      {"Q", 0, 0, "Q"},     {"P", 1, 0, "Q"},      {"Q", -1, 0, "P"},   {"1", 0, -1, "CAPS"},
      {"0", 0, -1, "DONE"}, {"DEL", 0, 1, "DONE"}, {"M", 0, 1, "DONE"}, {"CAPS", 0, 1, "3"},
      {"DONE", 0, -1, "M"}, {"_", 0, 1, "DEL"},
  };
  for (const Case& c : kCases) {
    int key = KeyNamed(c.from);
    if (c.across) key = KeyAcross(key, c.across);
    if (c.vertical) key = KeyUpDown(key, c.vertical);
    EXPECT_EQ(OnKeys()[key].label, c.to) << c.from;
  }
  EXPECT_EQ(OnKeys()[kFirstFocus].label, "Q");
}

class NameTest : public SetupTest {
 protected:
  // Whether the step belongs to the setup decides what B does once the keys are closed, and which
  // page follows a save.
  void Open(std::string_view settings_text, bool in_setup) {
    StartLauncher(Page::kLauncherHome, settings_text);
    BeginAccount(*menu, in_setup);
    ui.RunFrames();
  }
  NameStep& name() { return menu->State<NameStep>(); }
  void PressKey(std::string_view label) {
    // Sets the focus directly, so the test does not depend on how the keys are laid out.
    name().key_focus = KeyNamed(label);
    Tap(kPadA);
  }
};

// Caps holds for the first letter only and comes back when the draft is empty again. The third DEL
// finds nothing to delete and changes nothing.
TEST_F(NameTest, OnScreenKeysGiveACapitalFirstAndPhysicalTypingKeepsItsCase) {
  Open("player_name = Soldier1234\n", /*in_setup=*/true);
  EXPECT_EQ(name().name_draft, "") << "the made-up name is not offered";
  EXPECT_TRUE(name().keys_open && name().caps);
  PressKey("A");
  PressKey("A");
  EXPECT_EQ(name().name_draft, "Aa");
  PressKey("DEL");
  PressKey("DEL");
  PressKey("DEL");
  EXPECT_EQ(name().name_draft, "");
  EXPECT_TRUE(name().caps);

  // The hyphen, the space and the é are dropped, which leaves 9 characters. Of the 12 letters
  // typed next, 6 still fit below the limit of 15.
  ui.Type("dRiFt-99_x é");
  EXPECT_EQ(name().name_draft, "dRiFt99_x");
  EXPECT_FALSE(name().keys_open);
  ui.Type("abcdefghijkl");
  EXPECT_EQ(name().name_draft, "dRiFt99_xabcdef") << "15 at most";
  ui.Press(Key::kBackspace);
  EXPECT_EQ(name().name_draft, "dRiFt99_xabcde");
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSoldierName) << "no way back in the setup";
}

// Two letters are one too few. Enter answers by opening the keys without a message, and Start
// names the rule.
TEST_F(NameTest, EnterOpensTheKeysForAShortNameAndStartSaysWhatIsWrong) {
  Open("", /*in_setup=*/false);
  ui.Type("Al");
  ui.Press(Key::kReturn);
  EXPECT_TRUE(name().keys_open);
  EXPECT_TRUE(name().name_message.empty());
  Wait(0.3);
  Tap(kPadStart);
  EXPECT_EQ(name().name_message, "A name needs 3 to 15 letters, numbers or underscores.");
  Tap(kPadB);
  EXPECT_FALSE(name().keys_open) << "B closes the keys first";
  EXPECT_EQ(menu->page, Page::kSoldierName);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
}

// The refused name stays in the draft, so the typed text is added to it. Saving clears the
// refusal, marks the name as chosen and changes the name in use at once.
TEST_F(NameTest, SavingInTheSetupStoresTheNamePlaysUnderItAndGoesOn) {
  Open("player_name_refused = 1\nplayer_name = Rude\n", /*in_setup=*/true);
  EXPECT_EQ(name().name_message, "Your soldier name is not allowed. Choose a new one.");
  ui.Type("_Ada_7");
  ui.Press(Key::kReturn);
  EXPECT_EQ(menu->page, Page::kSetupSettings);
  EXPECT_EQ(flow().setup_sub_step, kSubStepDisplay);
  EXPECT_EQ(Saved("player_name"), "Rude_Ada_7");
  EXPECT_EQ(Saved("player_name_chosen"), "1");
  EXPECT_EQ(Saved("player_name_refused"), "");
  EXPECT_EQ(PlayerName(), "Rude_Ada_7");
}

TEST_F(NameTest, ANameSavedWhileTheGameRunsHoldsFromTheNextStart) {
  Open("player_name = Ada\nplayer_name_chosen = 1\n", /*in_setup=*/false);
  // Tells the menu that the game is running. The new name is then stored and pending, while
  // PlayerName keeps the old one.
  menu->game_menu_seen = true;
  const std::string before = PlayerName();
  ui.Type("Bo");
  Tap(kPadStart);
  EXPECT_EQ(Saved("player_name"), "AdaBo");
  EXPECT_EQ(PendingName(*menu), "AdaBo");
  EXPECT_EQ(PlayerName(), before);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
}

TEST_F(NameTest, ARefusedNameIsAskedForOverTheHomePage) {
  StartLauncher(Page::kIntro, "launcher_setup = done\nplayer_name_refused = 1\n");
  ASSERT_TRUE(RenameRequired(*menu));
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kSoldierName);
  EXPECT_EQ(name().return_page, Page::kLauncherHome);
  // The first B may only close the on-screen keys, so a second one makes sure that leaving was
  // tried.
  Tap(kPadB);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSoldierName) << "a new name comes first";
}

TEST(NameRules, RandomNamesAreTwoWordsAndTwoDigits) {
  NameStep name;
  // The names are random, so many are drawn. The pattern alone would let 6 characters pass, and
  // the size check asks for at least 8.
  for (int i = 0; i < 200; ++i) {
    NameRandom(name);
    EXPECT_TRUE(NameShapeAllowed(name.name_draft)) << name.name_draft;
    EXPECT_GE(name.name_draft.size(), 8u);
    const std::string& draft = name.name_draft;
    EXPECT_THAT(draft, testing::MatchesRegex("[A-Z][a-z]+[A-Z][a-z]+[1-9][0-9]")) << draft;
  }
  // One is too short, one has 16 characters, one has a space and one a letter outside ASCII.
  for (std::string_view bad : {"ab", "sixteen_letters_", "two words", "Zoë"}) {
    EXPECT_FALSE(NameShapeAllowed(bad)) << bad;
  }
}

}  // namespace
}  // namespace varnok::menu

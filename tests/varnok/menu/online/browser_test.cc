// The browser, the joins and the pages around them, in the real menu against the test registry.
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/menu/menu_test.h"
#include "tests/support/online/registry.h"
#include "tests/support/own_process.h"
#include "tests/support/wait.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/kit/buttons.h"
#include "varnok/kit/palette.h"
#include "varnok/kit/text.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/core/input.h"
#include "varnok/menu/core/stage.h"
#include "varnok/menu/online/browser_parts.h"
#include "varnok/menu/online/browser_state.h"
#include "varnok/menu/online/join_gates.h"
#include "varnok/menu/online/online.h"
#include "varnok/online/net/json_line.h"
#include "varnok/online/net/server_datagrams.h"
#include "varnok/online/net/socket.h"

namespace varnok::menu {
namespace {

using namespace std::chrono_literals;
using Key = qor::ui::VirtualKey;
using testing::ElementsAre;
using testing::HasSubstr;

// An official server, unless `members` say otherwise: the first member of a name counts.
std::string ServerJson(std::string_view gid, std::string_view members = {}) {
  return fmt::format(R"({{"gid": "{}"{}, "name": "Server {}", "address": "10.0.0.{}:18300", )"
                     R"("map": "Iwo Jima", "players": 3, "max_players": 16, "official": true}})",
                     gid, members, gid, gid);
}

// What a join from the browser meets at one of its gates.
struct Gate {
  // Names the case in the trace of a failed expectation.
  std::string_view name;
  std::string server;
  // Raw JSON members for the list's answer, put in front of its servers, so a text that is not
  // empty must end with a comma.
  std::string_view list_members;
  std::string_view reserve_answer;
  // Whether the run's tick rate is fixed before the join. Nothing undoes that, so a gate that sets
  // this needs a process of its own.
  bool fix_rate;
  // The one pop-up that the join should raise, or null if it should raise none of the four that
  // PassGate looks at.
  bool Popups::*question;
  // Whether the join should get as far as asking the registry for a place, which a refusal by the
  // registry still counts as.
  bool reserves;
  bool joins;
};

// Drives the real menu against a registry on a loopback address. Listing sets the registry's
// answer and makes the menu, the test then works the browser by keys, clicks or Join, and the
// registry's record of requests shows what was really asked for.
class BrowserTest : public test::MenuTest {
 protected:
  // Set before a test makes its menu, so that the menu asks this registry from the start. host_ is
  // already built when the constructor's body runs.
  BrowserTest() { qor::cvar::SetFlagByName("vn_online_host", host_); }

  // Makes the menu, and waits until it holds the registry's answer of these servers.
  void Listing(const std::vector<std::string>& servers, std::string_view members = {},
               std::string_view settings = {}) {
    // The answer is replaced before the menu is made or refreshed, so that a new menu's first
    // request can already find it.
    registry_.Answer("list", fmt::format(R"({{"op": "list", {}"servers": [{}]}})", members,
                                         fmt::join(servers, ", ")));
    // An existing menu is kept, and the settings are then ignored. A test that needs other
    // settings, or a fresh page, must reset the menu first.
    if (!menu) Create(settings);
    // Two rounds, because a request that was already under way may raise the count while still
    // bringing the former answer. The second refresh is asked for after that one has been counted.
    for (int round = 0; round < 2; ++round) {
      const uint64_t seen = menu->server_list.list_requests();
      menu->server_list.Refresh();
      ASSERT_TRUE(test::WaitUntil([&] { return menu->server_list.list_requests() > seen; }));
    }
  }

  // Returns a copy, which a later refresh of the list cannot change. An index past the end throws,
  // so a list that came back too short does not pass unnoticed.
  ServerInfo Listed(size_t index) const { return menu->server_list.servers()->at(index); }

  // The servers for which a place was asked, in the order of the requests. An empty result proves
  // that a join stopped before it reached the registry.
  std::vector<std::string> ReservedGids() const {
    std::vector<std::string> gids;
    for (const std::string& line : registry_.Requests("reserve"))
      gids.push_back(JsonField(line, "gid"));
    return gids;
  }

  // Joins the gate's server alone from the browser, in a new menu.
  void PassGate(const Gate& gate) {
    SCOPED_TRACE(gate.name);
    // Without this, Listing would keep the last gate's menu along with its page and its raised
    // pop-ups.
    menu.reset();
    Listing({gate.server}, gate.list_members);
    Show(Page::kBrowser);
    registry_.Answer("reserve", gate.reserve_answer);
    if (gate.fix_rate) FixTickRate();
    // The registry outlives the menus and keeps the requests of earlier gates, so the growth is
    // compared and not the total. The gate's bool adds 0 or 1 to it.
    const size_t reserves_before = registry_.Requests("reserve").size();
    Join(*menu, Listed(0));
    ui.RunFrames();
    EXPECT_EQ(registry_.Requests("reserve").size(), reserves_before + gate.reserves);
    EXPECT_EQ(menu->page == Page::kJoining, gate.joins);
    // Compares each pop-up with the expected one, so a second question raised beside the right one
    // fails too. A null question equals none of them.
    for (bool Popups::*question :
         {&Popups::update, &Popups::password, &Popups::experimental, &Popups::tick})
      EXPECT_EQ(menu->popups.*question, question == gate.question);
    if (!gate.joins) {
      // The game's record is not cleared here, so in a table of several gates one that joins
      // belongs last.
      EXPECT_THAT(game->calls, ElementsAre());
    }
  }

  // Runs frames until the condition holds, for what a worker thread brings.
  [[nodiscard]] bool FramesUntil(const std::function<bool()>& condition) {
    // The condition is looked at after a new frame each time, because the menu picks up finished
    // work while it draws. A plain wait would leave its state as it was.
    return test::WaitUntil([&] {
      ui.RunFrames();
      return condition();
    });
  }

  // Must stay above registry_, since members are built in the order of their declaration and the
  // registry takes this address.
  const std::string host_ = test::OwnLoopbackAddress();
  test::Registry registry_{host_, 18250};
};

// Each of these cases fixes the run's tick rate, which nothing undoes, and so runs in a process of
// its own, which makes and ends the fixture.
class FixedRateBrowserTest : public BrowserTest {
 public:
  // Takes a pointer to one of the steps below and calls it on a fixture that is built inside the
  // new process. The steps are public because the BrowserAlone tests, which do not derive from
  // this class, name them.
  static void InOwnProcess(void (FixedRateBrowserTest::*steps)()) {
    test::RunInOwnProcess([steps] { (FixedRateBrowserTest().*steps)(); });
  }

  void AServerAtAnotherRateAsksForANewRun();
  void ARestartHandsTheJoinToANewProcess();
  void AFailedRestartLeavesTheEnvironmentAsItWas();

 private:
  // testing::Test leaves this pure virtual, so the class needs a body for it before InOwnProcess
  // can build one by hand. The steps are called directly and this stays empty.
  void TestBody() override {}
};

TEST_F(BrowserTest, EachGateAsksOrRefusesAndOnlyAHeldPlaceReachesTheJoiningPage) {
  // The gates are listed in the order of how far a join gets. The first three stop at a question
  // before any request, the next two are turned down by the registry's answer, and the last gets
  // its place. It differs from the default rate too, but this run's rate is not fixed, so it
  // raises no question.
  const Gate kGates[] = {
      {"locked", ServerJson("1", R"(, "description": "[locked] x")"), "", "", false,
       &Popups::password, false, false},
      {"experimental", ServerJson("2", R"(, "tick": 100)"), "", "", false, &Popups::experimental,
       false, false},
      {"newer version", ServerJson("3"), R"("required_version": "9.0", )", "", false,
       &Popups::update, false, false},
      {"outdated", ServerJson("4"), R"("required_version": "0.1", )",
       R"({"op": "outdated", "required": "9.1"})", false, &Popups::update, true, false},
      {"refused", ServerJson("5"), "", R"({"op": "full"})", false, nullptr, true, false},
      {"held", ServerJson("6", R"(, "tick": 60)"), "", "", false, nullptr, true, true},
  };
  for (const Gate& gate : kGates) PassGate(gate);
  EXPECT_THAT(game->calls, ElementsAre("StartAutoJoin Server 6"));
  EXPECT_EQ(menu->join.joined_gid, "6");
  // The rate of the server that was joined, taken over by the run without a restart.
  EXPECT_EQ(TickRate(), 60);
  EXPECT_TRUE(log.Has("VN join: Server 5 could not be reserved"));
  EXPECT_TRUE(log.Has("refused by the version gate: Server 3 needs v9.0"));
  // The list asks for 0.1, which this version meets, so the join goes on to the reservation. The
  // version named is then the 9.1 of that answer and not the 0.1 of the list.
  EXPECT_TRUE(log.Has("refused by the version gate: Server 4 needs v9.1"));
}

TEST(BrowserAlone, AServerAtAnotherRateAsksForANewRun) {
  FixedRateBrowserTest::InOwnProcess(&FixedRateBrowserTest::AServerAtAnotherRateAsksForANewRun);
}

void FixedRateBrowserTest::AServerAtAnotherRateAsksForANewRun() {
  // The server's JSON names no rate and so counts as 30 Hz. The run must stand at another rate
  // before PassGate fixes it, or there would be nothing to ask about.
  ASSERT_TRUE(SetTickRate(60));
  PassGate({"other rate", ServerJson("7"), "", "", true, &Popups::tick, false, false});
  EXPECT_TRUE(log.Has("VN join: Server 7 runs at 30 Hz and this run at 60"));
}

// The game reaches its own main menu in its own time, which may fall while the player browses.
TEST_F(BrowserTest, TheGamesMenuWaitsUntilThePlayerLeavesTheBrowser) {
  Listing({ServerJson("1")});
  Show(Page::kBrowser);
  // The game's menu opens behind the browser. It counts as open from here on, but the page changes
  // only when Back leaves the browser, and then to the main menu.
  ShowGameMenu();
  ui.RunFrames(2);
  EXPECT_EQ(menu->page, Page::kBrowser);
  EXPECT_TRUE(GameMenuOpen());
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

TEST_F(BrowserTest, AReservationThatFailsTellsThePlayerAndStaysOnTheBrowser) {
  Listing({ServerJson("1")});
  Show(Page::kBrowser);
  // The fault is set after the list has arrived, so that it hits the reservation and not the
  // listing.
  registry_.SetFault(test::Registry::Fault::kReset);
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kBrowser);
  EXPECT_EQ(menu->notice.text,
            "Could not join that server: the server list did not answer. Try again in a moment.");
  EXPECT_EQ(menu->State<BrowserState>().toast, "COULD NOT JOIN: THE SERVER LIST DID NOT ANSWER");
}

TEST_F(BrowserTest, AnExperimentalServerCanBeJoinedOnlyAfterItsCountdown) {
  Listing({ServerJson("1", R"(, "tick": 75)")});
  Show(Page::kBrowser);
  Tap(kPadA);
  ASSERT_TRUE(menu->popups.experimental);
  ui.Screenshot("experimental");
  // The countdown is still running, so neither moving the focus to the right nor a click on the
  // join answer may take effect. The A that follows therefore closes the card.
  Tap(kPadRight);
  ClickAt(725, 452);
  Tap(kPadA);
  EXPECT_FALSE(menu->popups.experimental) << "A takes Close, which keeps the focus";
  EXPECT_THAT(ReservedGids(), ElementsAre());

  Tap(kPadA);
  // 5.1 s outlasts the countdown. The same two taps as before, right and A, now reach the join
  // answer.
  ui.RunFor(5100ms);
  Tap(kPadRight);
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kJoining);
  EXPECT_THAT(ReservedGids(), ElementsAre("1"));
  EXPECT_EQ(menu->join.join_address, "10.0.0.1:18300");
  EXPECT_TRUE(log.Has("VN join: the experimental server Server 1 not joined (closed)"));
  EXPECT_TRUE(log.Has("VN join: Server 1 joined anyway (75 Hz, experimental)"));
}

// A match host's UDP port that knows one password and answers nothing else.
class KnockAnswerer {
 public:
  explicit KnockAnswerer(std::string password) : password_(std::move(password)) {}

  std::string address() const { return FormatAddress(socket_.local()); }
  // Each knock once: a client that heard no answer in time knocks again with the same bytes.
  std::vector<std::string> knocks() const {
    // The answering thread adds to the list while the test reads it. The copy is thinned out after
    // that, so the stored knocks keep their repeats.
    std::lock_guard lock(mutex_);
    std::vector<std::string> distinct = knocks_;
    // Drops just neighbouring repeats: wrong, wrong, right gives two entries, while wrong, right,
    // wrong would give three.
    distinct.erase(std::ranges::unique(distinct).begin(), distinct.end());
    return distinct;
  }

 private:
  // Runs on the class's own thread until a stop is asked for. It answers each knock, a repeated
  // one too, so a client whose first answer was late still gets one.
  void Answer(std::stop_token stop) {
    uint8_t buffer[256];
    while (!stop.stop_requested()) {
      // The short deadline brings the loop back to the stop request every 10 ms or so. Without it
      // the destructor, which joins the thread, could wait for a datagram that does not come.
      const auto knock = socket_.Receive(buffer, DeadlineIn(10ms));
      if (!knock) continue;
      const std::string text(qor::AsText(knock->bytes));
      // The list pings the servers while the browser shows; a ping is no knock.
      if (!text.starts_with(kKnock)) continue;
      {
        // Held for the list alone, and released before the answer is sent.
        std::lock_guard lock(mutex_);
        knocks_.push_back(text);
      }
      // The hash is the last part of a knock, after the player's name and a zero byte, so
      // comparing the end works for a name of any length.
      const bool right = text.ends_with(MatchPasswordHash(password_));
      socket_.Send(knock->from, qor::AsBytes(right ? kKnockRight : kKnockWrong));
    }
  }

  const std::string password_;
  const UdpSocket socket_ = *UdpSocket::Bind({kLocalHost});
  mutable std::mutex mutex_;
  std::vector<std::string> knocks_;
  // Declared last, so that the socket, the mutex and the list exist before the thread starts.
  // Members are destroyed in reverse order, so the thread is stopped and joined before they go.
  std::jthread thread_{[this](std::stop_token stop) { Answer(stop); }};
};

TEST_F(BrowserTest, ThePasswordIsKnockedAndUnlocksOneJoin) {
  // Listening before the menu exists, because the server's entry in the list needs the port that
  // the socket was given.
  const KnockAnswerer host("se-same");
  Listing({fmt::format(R"({{"gid": "1", "name": "Locked", "address": "{}", )"
                       R"("description": "[locked] Friday", "max_players": 8, "official": true}})",
                       host.address())},
          {}, "player_name = Ada\n");
  Show(Page::kBrowser);
  Tap(kPadA);
  ASSERT_TRUE(menu->popups.password);
  ui.Type("wrong");
  ui.Press(Key::kReturn);
  EXPECT_EQ(menu->State<JoinGates>().password_message, "That is not the password.");
  // The field drops the space, the quote and the backslash, which leaves se-same. The knocks
  // checked below carry the hash of that and not of what was typed.
  ui.Type("se \"-\\same");
  Tap(kPadA);
  EXPECT_TRUE(menu->popups.password) << "the pad's A does not submit";
  // Takes off the last e, which is typed again, so the password is whole once more when Enter
  // submits it.
  ui.Press(Key::kBackspace);
  ui.Type("e");
  ui.Press(Key::kReturn);
  EXPECT_FALSE(menu->popups.password);
  EXPECT_EQ(menu->page, Page::kJoining);
  EXPECT_THAT(ReservedGids(), ElementsAre("1"));
  // The zero byte is added as a character of its own, since inside the literal it would end the
  // string. The name Ada comes from the settings given to Listing.
  EXPECT_THAT(host.knocks(),
              ElementsAre(std::string("VNRXPASSAda") + '\0' + MatchPasswordHash("wrong"),
                          std::string("VNRXPASSAda") + '\0' + MatchPasswordHash("se-same")));

  Join(*menu, Listed(0));
  EXPECT_TRUE(menu->popups.password) << "an accepted password serves one join";
  ui.Press(Key::kEscape);
  EXPECT_FALSE(menu->popups.password);
}

TEST_F(BrowserTest, TheBrowserListsTabsAndFavouritesAndJoinsTheChosenRow) {
  // One official server and two community ones. The busier comes first, so on the community tab
  // Server 3 with 12 players is the first row and Server 2 with 9 the second.
  Listing({ServerJson("1", R"(, "players": 2, "region": "jp")"),
           ServerJson("2", R"(, "official": false, "players": 9, "region": "nz")"),
           ServerJson("3", R"(, "official": false, "players": 12, "region": "eu-central", )"
                           R"("tick": 60)")},
          R"("players_online": 40, )");
  Show(Page::kBrowser);
  test::Picture picture = ui.Screenshot("browser-1280x720");
  // The selected row is green with a red bar at its left, the sort chip light and the join button
  // green.
  const auto at = [&](float x, float y) { return picture.At(x, y); };
  // A point at the row's right end, away from the red bar, which shows the selection's plain
  // green.
  EXPECT_EQ(at(860, 260), 0x5d8a32u);
  // Red ce at an alpha of f2 over the green 5d.
  EXPECT_NEAR(static_cast<int>(at(50, 260) >> 16), (0xce * 0xf2 + 0x5d * 0x0d) / 0xff, 2);
  EXPECT_EQ(at(1226, 168), 0xece5d1u);
  EXPECT_EQ(at(1000, 620), 0x5d8a32u);
  EXPECT_TRUE(log.Has("VN launcher: page server browser"));

  Tap(kPadRightBumper);
  BrowserState& browser = menu->State<BrowserState>();
  EXPECT_EQ(browser.query.tab, kTabCommunity);
  // Moves to the second community row, so the favourite kept next is Server 2. It is saved by its
  // address and not by its gid.
  Tap(kPadDown);
  Tap(kPadY);
  EXPECT_EQ(Saved("favourite_servers"), "10.0.0.2:18300");
  EXPECT_EQ(browser.toast, "KEPT IN THE FAVOURITES");
  Tap(kPadRightBumper);
  // One official server, two community ones and one favourite, which is still counted among the
  // community servers as well.
  EXPECT_EQ(browser.shown.counts, (TabCounts{1, 2, 1}));
  ASSERT_EQ(browser.shown.servers.size(), 1u);
  Tap(kPadLeftBumper | kPadRightBumper);
  EXPECT_EQ(browser.query.tab, kTabFavourites) << "the two shoulders cancel";

  ui.Resize(2560, 1080);
  Tap(kPadLeftBumper);
  Tap(kPadDown);
  picture = ui.Screenshot("browser-2560x1080");
  // The rows are 36 units apart, so the second lies at 260 + 36 = 296. Stage turns that into a
  // pixel of the wider window, where the page's own units no longer equal pixels.
  const ImVec2 row = Stage({2560, 1080}).At(860, 260 + 36);
  EXPECT_EQ(picture.At(row.x, row.y), 0x5d8a32u) << "the second row is selected";
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kJoining);
  EXPECT_THAT(ReservedGids(), ElementsAre("2"));
  EXPECT_EQ(menu->join.name, "Server 2");
  ui.Screenshot("joining-2560x1080");
}

using test::Shown;

// A server whose name, map and next map are longer than the details panel: each is cut short
// within it, at both sizes.
TEST_F(BrowserTest, TheDetailsPanelKeepsLongNamesWithinItselfAtBothSizes) {
  const std::string name = "The Longest Running Community Server Of The Whole Pacific Theatre";
  const std::string map = "Guadalcanal By Night With Every Single Flag Up For Grabs";
  // ServerJson puts these members ahead of its own name and map, so the long ones count.
  Listing({ServerJson(
      "1", fmt::format(R"(, "name": "{}", "map": "{}", "next_map": "{}")", name, map, map))});
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(1920u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    Show(Page::kBrowser);
    ui.RunFrames(2);
    ui.Screenshot(fmt::format("browser-long-name-{}x{}", width, height));
    const Stage stage(ImGui::GetIO().DisplaySize);
    const float s = stage.scale;
    // Fails when nothing was drawn at all, so lettering that is missing does not pass as lettering
    // that fits. s is one unit of the stage in pixels.
    const auto within = [&](const std::optional<kit::Rect>& drawn, const kit::Rect& box) {
      // A letter's picture may begin a little before its pen.
      return drawn && drawn->min.x >= box.min.x - s && drawn->max.x <= box.max.x + s;
    };
    // The map's title on the picture, and the name and the rows' values on the paper below it,
    // up to the window's edge.
    const auto title = test::DrawnWithin(stage.Box(887, 204, 1280, 370), kit::kCream);
    EXPECT_TRUE(within(title, stage.Box(887 + 18, 204, 1232 - 18, 370))) << Shown(title);
    // The search goes on to 1280 although the panel ends at 1232. Cut off at the panel's edge, it
    // would hide the very overflow that it is meant to find.
    const auto ink = test::DrawnWithin(stage.Box(887, 370, 1280, 640), kit::kInk);
    EXPECT_TRUE(within(ink, stage.Box(887 + 18, 370, 1232 - 18, 640))) << Shown(ink);
    // A row's value ends short of its key.
    const auto keys = test::DrawnWithin(stage.Box(887, 370, 1232, 640), kit::kInkSoft);
    ASSERT_TRUE(keys);
    // The box reaches from the start of the keys to 8 units past the end of the widest one. Ink in
    // there would mean that a value runs into a key or stands too close to it.
    const auto values = test::DrawnWithin(
        {{keys->min.x, keys->min.y + 2 * s}, {keys->max.x + 8 * s, keys->max.y}}, kit::kInk);
    EXPECT_FALSE(values) << values->min.x << " " << keys->max.x;
  }
}

TEST_F(BrowserTest, UpWrapsAndOnlyADoubleClickOnOneRowJoins) {
  Listing({ServerJson("1", R"(, "players": 5)"), ServerJson("2", R"(, "players": 4)"),
           ServerJson("3", R"(, "players": 3)")});
  Show(Page::kBrowser);
  BrowserState& browser = menu->State<BrowserState>();
  // The first row is selected when the page opens, so Up goes round to the last of three, which is
  // index 2.
  Tap(kPadUp);
  EXPECT_EQ(browser.selected, 2);
  ClickAt(300, 252);
  // 36 units below the first click, so on the next row. This click selects the row, and as the
  // first one there it also begins a new double click, which the third click completes.
  ClickAt(300, 288);
  EXPECT_EQ(browser.selected, 1);
  EXPECT_EQ(menu->page, Page::kBrowser) << "two rows are two single clicks";
  ClickAt(300, 288);
  EXPECT_EQ(menu->page, Page::kJoining);
  EXPECT_THAT(ReservedGids(), ElementsAre("2"));
}

TEST_F(BrowserTest, TheLanTabAsksTheNetworkAndFindsNothing) {
  Listing({ServerJson("1")});
  Show(Page::kBrowser);
  // The browser opens on the official tab. One step to the left wraps round to direct connect, and
  // the second reaches the LAN tab.
  Tap(kPadLeftBumper);
  Tap(kPadLeftBumper);
  BrowserState& browser = menu->State<BrowserState>();
  ASSERT_EQ(browser.query.tab, kTabLan);
  const double first_scan = browser.lan_scan_at;
  EXPECT_GT(first_scan, 0);
  // The first scan has to end before X asks for another, so that the later time checked below
  // belongs to a scan of its own.
  ASSERT_TRUE(test::WaitUntil([&] { return !browser.lan_scan->busy; }));
  Tap(kPadX);
  EXPECT_GT(browser.lan_scan_at, first_scan) << "X asks at once";
  EXPECT_EQ(browser.toast, "ASKING YOUR NETWORK");
  // The list is empty and A has no row to join. The server from the registry must not be taken in
  // its place.
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kBrowser);
  EXPECT_THAT(ReservedGids(), ElementsAre());
  ui.Screenshot("browser-lan");
}

TEST_F(BrowserTest, TheSearchBoxTakesTheKeyboardAndEnterJoinsNothing) {
  Listing({ServerJson("1", R"(, "official": false, "name": "Alpha")"),
           ServerJson("2", R"(, "official": false, "map": "Wake Island")")});
  Show(Page::kBrowser);
  Tap(kPadRightBumper);
  // Puts the typing into the search box. Until then the letters would act as the page's shortcuts.
  ClickAt(700, 176);
  ASSERT_TRUE(BrowserTakesText(*menu));
  ui.Type("WAKE q");
  // Two presses take off the q and the space before it, which leaves WAKE.
  ui.Press(Key::kBackspace);
  ui.Press(Key::kBackspace);
  BrowserState& browser = menu->State<BrowserState>();
  EXPECT_EQ(browser.query.search, "WAKE");
  EXPECT_EQ(browser.query.tab, kTabCommunity) << "Q was typed";
  ui.RunFrames();
  ASSERT_EQ(browser.shown.servers.size(), 1u);
  // Server 2 is found by its map, Wake Island, and in spite of the capitals in the search.
  EXPECT_EQ(browser.shown.servers[0].gid, "2");
  ui.Press(Key::kReturn);
  EXPECT_FALSE(browser.search_typing);
  EXPECT_EQ(menu->page, Page::kBrowser);
  // Enter has given up the box, so these letters must not be added to the search.
  ui.Type(std::string(50, 'x'));
  EXPECT_EQ(browser.query.search, "WAKE") << "typing has ended";
  ui.Screenshot("browser-search");
}

// Each cue of the strip names a key or button that does what it says on that tab: where a field
// takes the letters, the keyboard's Q, E, F and R type, while Page Up and the controller's
// shoulders still change the tab; on Direct connect the keyboard types straight in, and its Enter
// connects.
// A player who looks for how a friend hosts a LAN match finds the page and the row that it names
// on the home page and on the page itself.
TEST_F(BrowserTest, TheEmptyLanTabNamesThePageThatHostsALanMatch) {
  Create();
  const std::string text = EmptyText(*menu, BrowserState{}, /*lan_tab=*/true);
  // Compared in capitals, so that the test holds whichever case the page uses for its labels.
  EXPECT_THAT(qor::ToUpper(text), HasSubstr("WITH CUSTOM MATCH, NETWORK TYPE LAN;"));
}

TEST(BrowserCues, NameWhatTheKeysDoOnTheirTab) {
  const struct {
    int tab;
    bool search_typing, keys_active, keyboard;
    std::string_view cues;
  } kCases[] = {
      {kTabOfficial, false, false, true, "Enter JOIN, F REFRESH, R FAVOURITE, Q TABS, Esc BACK"},
      {kTabOfficial, true, false, true, "PgUp TABS, Esc DONE TYPING"},
      {kTabOfficial, true, false, false, "LB TABS, B DONE TYPING"},
      {kTabDirect, false, false, true, "Enter CONNECT, PgUp TABS, Esc BACK"},
      {kTabDirect, false, true, true, "Backspace DELETE, Enter CONNECT, Esc DONE TYPING"},
      {kTabDirect, false, false, false, "A TYPE, Start CONNECT, LB TABS, B BACK"},
      {kTabDirect, false, true, false, "A TYPE, X DELETE, Start CONNECT, B DONE TYPING"},
  };
  // Indexed by the cue's button, so the names must stand in the order of that enumeration.
  constexpr std::string_view kButtonNames[] = {"A", "B", "X", "Y", "LB", "RB", "LT", "RT", "Start"};
  for (const auto& c : kCases) {
    BrowserState browser;
    browser.query.tab = c.tab;
    browser.search_typing = c.search_typing;
    browser.keys_active = c.keys_active;
    std::vector<std::string> shown;
    for (const Cue& cue : BrowserCues(browser, c.keyboard)) {
      // On the controller the button's name is shown. On the keyboard a cue's own key goes first,
      // such as PgUp, and the button's usual key stands in where the cue names none.
      const std::string_view key = !c.keyboard       ? kButtonNames[static_cast<int>(cue.button)]
                                   : cue.key.empty() ? KeyCaption(cue.button)
                                                     : std::string_view(cue.key);
      shown.push_back(fmt::format("{} {}", key, cue.label));
    }
    EXPECT_EQ(fmt::format("{}", fmt::join(shown, ", ")), c.cues)
        << "tab " << c.tab << (c.keyboard ? ", keyboard" : ", controller");
  }
}

// Its picture and its label beside the join button, which a click on either keeps as a favourite.
TEST_F(BrowserTest, TheFavouriteButtonCarriesItsLabel) {
  Listing({ServerJson("1")});
  Show(Page::kBrowser);
  ui.Screenshot("browser-favourite-button");
  ClickAt(1140, 602);
  EXPECT_EQ(Saved("favourite_servers"), "10.0.0.1:18300");
  EXPECT_EQ(menu->page, Page::kBrowser);
  ui.Resize(1920, 1080);
  ui.RunFrames();
  ui.Screenshot("browser-favourite-button-1920x1080");
}

// Where the strip lays out its cues on the screen, in the keyboard's style.
std::vector<kit::Rect> CueBoxes(test::DialogHarness& ui, const std::vector<Cue>& cues) {
  std::vector<kit::Rect> boxes;
  const test::FunctionDialog measure(&ui.drawer(), [&] {
    // The dialog may be drawn in more than one frame. Only the first measures, since a second
    // would add each box again.
    if (!boxes.empty()) return;
    const Stage stage(ImGui::GetIO().DisplaySize);
    ImVec2 at = stage.At(48, 662);
    for (const Cue& cue : cues) {
      const std::string_view key = cue.key.empty() ? KeyCaption(cue.button) : cue.key;
      // There is no draw list, so the call measures the cue without drawing it over the page.
      const kit::StripHit hit = kit::PromptStrip(nullptr, at, stage.scale, kit::Style::Keyboard,
                                                 cue.button, key, cue.label, 15, false, false);
      boxes.push_back(hit);
      at.x = hit.max.x + 10 * stage.scale;
    }
  });
  // The dialog's function runs as a frame is drawn, so boxes stays empty until this returns.
  ui.RunFrames();
  return boxes;
}

// On Direct connect the field takes every letter, Q and E too, and Page Up and Page Down change
// the tab, as the strip says, on every tab.
TEST_F(BrowserTest, PageUpAndPageDownChangeTheTabWhereQAndEType) {
  Listing({});
  Show(Page::kBrowser);
  const BrowserState& browser = menu->State<BrowserState>();
  // No field has the keyboard on the official tab, so Q still works as a shortcut here and wraps
  // round to direct connect, the last tab.
  ui.Press(Key::kQ);
  ASSERT_EQ(browser.query.tab, kTabDirect);
  ui.Type("qe");
  // Type sends characters and Press sends keys. Both are tried, because the text must arrive once
  // and the key must not change the tab.
  ui.Press(Key::kQ);
  ui.Press(Key::kE);
  EXPECT_EQ(browser.query.tab, kTabDirect);
  EXPECT_EQ(browser.direct_text, "qe");
  ui.Screenshot("direct-connect-keyboard");
  ui.Press(Key::kPageUp);
  EXPECT_EQ(browser.query.tab, kTabLan);
  // The first press goes back to direct connect and the second wraps round to the official tab.
  // Page Up then wraps the other way.
  ui.Press(Key::kPageDown);
  ui.Press(Key::kPageDown);
  EXPECT_EQ(browser.query.tab, kTabOfficial);
  ui.Press(Key::kPageUp);
  EXPECT_EQ(browser.query.tab, kTabDirect);
}

// A click on a cue does what its key does: DONE TYPING leaves the search box and not the page,
// TABS changes the tab.
TEST_F(BrowserTest, ACueClickedDoesWhatItsKeyDoes) {
  Listing({ServerJson("1")});
  Show(Page::kBrowser);
  BrowserState& browser = menu->State<BrowserState>();
  ClickAt(700, 176);
  ASSERT_TRUE(browser.search_typing);
  // Asked for again after each change, since the cues and their places depend on whether the
  // search box has the keyboard.
  std::vector<Cue> cues = BrowserCues(browser, /*keyboard=*/true);
  ASSERT_EQ(cues.back().label, "DONE TYPING");
  kit::Rect cue = CueBoxes(ui, cues).back();
  ui.Click(cue.centre().x, cue.centre().y);
  EXPECT_FALSE(browser.search_typing);
  EXPECT_EQ(menu->page, Page::kBrowser);

  cues = BrowserCues(browser, /*keyboard=*/true);
  // The official tab's strip reads JOIN, REFRESH, FAVOURITE, TABS. The label is checked first, so
  // that a new order fails here and not at a click on another cue.
  ASSERT_EQ(cues[3].label, "TABS");
  cue = CueBoxes(ui, cues)[3];
  ui.Click(cue.centre().x, cue.centre().y);
  EXPECT_EQ(browser.query.tab, kTabDirect);
  EXPECT_EQ(menu->page, Page::kBrowser);
}

TEST_F(BrowserTest, DirectConnectFindsTheServerAndKeepsItFirstAmongTheRecent) {
  // The name holds a semicolon, a bar and a line break, which separate the entries, the fields and
  // the lines where the recent servers are saved.
  registry_.Answer("find", R"({"op": "found", "server": {"gid": "9", )"
                           R"("name": "Far; away|x\u000acvar.vn_update_feed = x", )"
                           R"("address": "127.0.0.1:18301"}})");
  // Old has the address that is about to be joined, so its entry should be replaced and not stand
  // beside the new one.
  Listing({}, {}, "recent_servers = Old|localhost:18301;Other|a:2\n");
  Show(Page::kBrowser);
  // Lettered in the game's own font, which a player's first start prepares.
  EXPECT_TRUE(kit::GameFontReady(kit::GameFont::NormalLarge));
  EXPECT_FALSE(log.Has("VN menu font normal_large: not found"));
  Tap(kPadLeftBumper);
  ASSERT_EQ(menu->State<BrowserState>().query.tab, kTabDirect);
  // With nothing typed, Enter explains what to type and sends no request; the one request checked
  // below belongs to the second Enter.
  ui.Press(Key::kReturn);
  EXPECT_EQ(menu->State<BrowserState>().direct_message,
            "Type an address, like 203.0.113.24:18300, or a name.");
  ui.Type("localhost:18301;");
  ui.Screenshot("direct-connect");
  ui.Press(Key::kReturn);
  ASSERT_TRUE(FramesUntil([&] { return menu->page == Page::kJoining; }));
  EXPECT_THAT(registry_.Requests("find"),
              ElementsAre(R"({"op": "find", "address": "127.0.0.1", "port": 18301, )"
                          R"("version": "0.4.6.2", "platform": "linux"})"));
  // Each separator in the name has become a space, and so the semicolon and the space after it
  // leave two. The new entry stands first, Old is gone and Other stays.
  EXPECT_EQ(Saved("recent_servers"),
            "Far  away x cvar.vn_update_feed = x|localhost:18301;Other|a:2");
  // Had the line break been kept, the rest of the name would have been saved as a setting on a
  // line of its own.
  EXPECT_FALSE(Settings::Of(user_dir.path()).Has("cvar.vn_update_feed"));
  EXPECT_THAT(ReservedGids(), ElementsAre("9"));
}

TEST_F(BrowserTest, DirectConnectSaysSoWhenNoBackendKnowsTheServer) {
  registry_.Answer("find", R"({"op": "none"})");
  Listing({});
  Show(Page::kBrowser);
  Tap(kPadLeftBumper);
  ui.Type(host_ + ":18302");
  Tap(kPadStart);
  // The lookup runs beside the menu, which lets go of it once the answers are in. The message is
  // not final before that.
  ASSERT_TRUE(FramesUntil([&] { return !menu->State<BrowserState>().lookup; }));
  EXPECT_EQ(menu->State<BrowserState>().direct_message,
            "No server answers at that address, on the main backend or on a backend of its own. "
            "Check the address and its port.");
  // Once on the main backend and once on the host's own, which here is the same registry.
  EXPECT_EQ(registry_.Requests("find").size(), 2u);
  EXPECT_EQ(menu->own_backend.restart_backend, host_);
  // An address that led to no server is not remembered.
  EXPECT_EQ(Saved("recent_servers"), "");
}

TEST(BrowserAlone, ARestartHandsTheJoinToANewProcess) {
  FixedRateBrowserTest::InOwnProcess(&FixedRateBrowserTest::ARestartHandsTheJoinToANewProcess);
}

void FixedRateBrowserTest::ARestartHandsTheJoinToANewProcess() {
  const std::filesystem::path program = user_dir / "next-run";
  // Stands in for the program that is started again. $0 is the script's own path, so its
  // environment lands in next-run.env beside it.
  ASSERT_TRUE(qor::WriteFileAtomic(program, "#!/bin/sh\nenv > \"$0.env\"\n"));
  // The file has to be executable before it can be started as a program.
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  const test::ScopedEnv restart_with("VN_RESTART_WITH", program.native());
  Listing({ServerJson("1", R"(, "tick": 60)")});
  Show(Page::kBrowser);
  // Fixed while the run still has its own rate, so that the server's 60 Hz can be reached only by
  // a new process.
  FixTickRate();
  Tap(kPadA);
  ASSERT_TRUE(menu->popups.tick);
  // The first A chose the server and raised the question; this one accepts the restart.
  Tap(kPadA);
  // The new process writes its environment as it starts.
  std::string environment;
  // The file may be missing or half written when it is first read. An ending newline together with
  // the expected name shows that the output has got far enough.
  ASSERT_TRUE(test::WaitUntil([&] {
    environment = qor::ReadTextFile(program.native() + ".env").value_or("");
    return environment.ends_with("\n") && qor::Contains(environment, "VN_JOIN_ADDRESS");
  }));
  EXPECT_THAT(environment, HasSubstr("VN_JOIN_TICK=60\n"));
  EXPECT_THAT(environment, HasSubstr("VN_JOIN_ADDRESS=10.0.0.1:18300\n"));
  EXPECT_EQ(quits, 1);
  // No place is asked for in this run, which leaves the reservation to the next one.
  EXPECT_THAT(ReservedGids(), ElementsAre());
}

TEST_F(BrowserTest, TheEndOfAMatchOnAnOwnBackendStartsAgainOnTheMainOne) {
  const std::filesystem::path program = user_dir / "next-run";
  ASSERT_TRUE(qor::WriteFileAtomic(program, "#!/bin/sh\nenv > \"$0.env\"\n"));
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  // These must stand before Listing makes the menu, which reads them at its start. The ones given
  // nullopt are unset for the test, whatever the machine's environment holds.
  const test::ScopedEnv restart_with("VN_RESTART_WITH", program.native()),
      own("VN_OWN_BACKEND", host_), port("VN_OWN_BACKEND_JOIN", "18301"),
      online_host("VN_ONLINE_HOST", std::nullopt), restarted("VN_RESTARTED", std::nullopt);
  // The port matches the 18301 to be joined, which is how the home page finds its server in the
  // list.
  Listing({ServerJson("1", R"(, "address": "127.0.0.2:18301")")});
  EXPECT_EQ(menu->own_backend.host, host_);
  EXPECT_EQ(qor::cvar::GetFlagByName("vn_backend_registry"), host_ + ":18250");
  EXPECT_EQ(qor::GetEnv("VN_ONLINE_HOST"), host_);
  // The launcher's home joins the server by its port, and the match ends at the game's menu.
  menu->launcher.mode = true;
  Show(Page::kLauncherHome);
  ASSERT_EQ(menu->page, Page::kJoining);
  EXPECT_THAT(ReservedGids(), ElementsAre("1"));
  // These two lines put the menu where it stands after a match: out of the launcher and on the
  // main menu. ShowGameMenu then reports the game's own menu, which sets off the restart.
  menu->launcher.mode = false;
  menu->page = Page::kMainMenu;
  ShowGameMenu();
  ui.RunFrames(2);
  std::string environment;
  ASSERT_TRUE(test::WaitUntil([&] {
    environment = qor::ReadTextFile(program.native() + ".env").value_or("");
    return environment.ends_with("\n") && qor::Contains(environment, "VN_RESTARTED");
  }));
  EXPECT_THAT(environment, HasSubstr("VN_RESTARTED=1\n"));
  for (const char* gone : {"VN_OWN_BACKEND=", "VN_OWN_BACKEND_JOIN=", "VN_ONLINE_HOST=",
                           "VN_JOIN_TICK=", "VN_JOIN_ADDRESS="}) {
    // The newline ahead and the equals sign behind pin down a whole name, so VN_OWN_BACKEND_JOIN
    // is not taken for VN_OWN_BACKEND.
    EXPECT_THAT(environment, testing::Not(HasSubstr(std::string("\n") + gone))) << gone;
  }
  EXPECT_EQ(quits, 1);
}

TEST(BrowserAlone, AFailedRestartLeavesTheEnvironmentAsItWas) {
  FixedRateBrowserTest::InOwnProcess(
      &FixedRateBrowserTest::AFailedRestartLeavesTheEnvironmentAsItWas);
}

void FixedRateBrowserTest::AFailedRestartLeavesTheEnvironmentAsItWas() {
  // The path names a file that was not made, so starting the new process must fail.
  const test::ScopedEnv restart_with("VN_RESTART_WITH", (user_dir / "missing").native());
  const test::ScopedEnv tick("VN_JOIN_TICK", std::nullopt);
  Listing({ServerJson("1", R"(, "tick": 60)")});
  Show(Page::kBrowser);
  FixTickRate();
  Tap(kPadA);
  Tap(kPadA);
  EXPECT_FALSE(menu->popups.tick);
  // The join is handed over through the environment, so a failed start has to take the names back
  // out. Left in place, they would pass to whatever this run starts next.
  EXPECT_EQ(qor::GetEnv("VN_JOIN_TICK"), std::nullopt);
  EXPECT_EQ(qor::GetEnv("VN_JOIN_ADDRESS"), std::nullopt);
  EXPECT_EQ(quits, 0);
}

TEST_F(BrowserTest, TheNextRunJoinsTheServerItWasStartedFor) {
  // The rate and the address point to different servers: 60 Hz is Server 1's, the address Server
  // 2's. The address decides, and the run takes the 75 Hz that the list gives for it.
  const test::ScopedEnv tick("VN_JOIN_TICK", "60"), address("VN_JOIN_ADDRESS", "10.0.0.2:18300");
  Listing({ServerJson("1", R"(, "tick": 60)"), ServerJson("2", R"(, "tick": 75)")});
  // The menu takes the variable out as it is made, so that the request serves one run.
  EXPECT_EQ(qor::GetEnv("VN_JOIN_TICK"), std::nullopt);
  Show(Page::kMainMenu);
  EXPECT_EQ(menu->page, Page::kJoining);
  EXPECT_FALSE(menu->popups.experimental) << "it was warned of before the restart";
  EXPECT_THAT(ReservedGids(), ElementsAre("2"));
  EXPECT_EQ(TickRate(), 75);
}

TEST_F(BrowserTest, AnUnlistedServerIsLookedUpOnceAfterTheRestart) {
  const test::ScopedEnv address("VN_JOIN_ADDRESS", "127.0.0.1:18309");
  // The address is missing from the list below, so the join depends on this answer to a lookup.
  registry_.Answer("find", R"({"op": "found", "server": {"gid": "u", "name": "Unlisted", )"
                           R"("address": "127.0.0.1:18309"}})");
  Listing({ServerJson("1")});
  Show(Page::kMainMenu);
  ASSERT_TRUE(FramesUntil([&] { return menu->page == Page::kJoining; }));
  EXPECT_THAT(ReservedGids(), ElementsAre("u"));
  EXPECT_EQ(registry_.Requests("find").size(), 1u);
  EXPECT_TRUE(log.Has("VN join: joining Unlisted as asked before the restart (30 Hz)"));
}

TEST_F(BrowserTest, AFailedJoinGoesBackToTheBrowsersRow) {
  Listing({ServerJson("1")});
  // At the title screen the game cannot take a join yet. The place is reserved all the same, and
  // the call to the game waits for its main menu.
  game->stage = kStageTitle;
  Show(Page::kBrowser);
  Tap(kPadA);
  ASSERT_EQ(menu->page, Page::kJoining);
  EXPECT_EQ(menu->join.walk_target, "Server 1");
  EXPECT_TRUE(menu->join.waits_for_game);
  // The game has arrived at its menu, and the next frame passes the waiting join on to it.
  game->stage = kStageMainMenu;
  ui.RunFrames();
  EXPECT_THAT(game->calls, ElementsAre("StartAutoJoin Server 1"));
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kJoining) << "B does nothing until the join fails";
  game->stage = kStageFailed;
  ui.RunFrames();
  ui.Screenshot("joining-failed");
  // Clicks the cue at the foot of the page, which leads back now that the join has failed.
  ClickAt(60, 670);
  EXPECT_EQ(menu->page, Page::kMainMenu);
  EXPECT_EQ(menu->menu_row, 1);
}

TEST_F(BrowserTest, TheLeavingPageGivesUpThirtySecondsAfterItOpens) {
  Create();
  // A time left over from an earlier leaving. The page must start its count afresh when it opens,
  // or the 30 s would already be over in the first frame.
  menu->leaving.since = -1000;
  game->stage = kStageMatch;
  ShowLostNotice();
  ui.RunFor(29s);
  EXPECT_TRUE(menu->open && menu->page == Page::kLeaving);
  ui.Screenshot("leaving-lost");
  // 29 + 2 = 31 s, just past the limit.
  ui.RunFor(2s);
  EXPECT_FALSE(menu->open);
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

// A recent server's long name gives way to its address on the row, at either size.
TEST_F(BrowserTest, ARecentServersLongNameEndsBeforeItsAddress) {
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(1920u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    // Listing applies the settings to a new menu only, so the one from the last size has to go.
    menu.reset();
    Listing({}, {}, fmt::format("recent_servers = {}|203.0.113.24:18300\n", std::string(90, 'W')));
    Show(Page::kBrowser);
    Tap(kPadLeftBumper);
    ASSERT_EQ(menu->State<BrowserState>().query.tab, kTabDirect);
    ui.RunFrames(2);
    ui.Screenshot(fmt::format("direct-connect-recent-{}x{}", width, height));
    const Stage stage(ImGui::GetIO().DisplaySize);
    // The first recent row, below the RECENT line.
    const kit::Rect rows = stage.Box(48, 436, 872, 474);
    const auto name = test::DrawnWithin(rows, kit::kInk);
    const auto address = test::DrawnWithin(rows, kit::kInkFaint);
    // Both must have been found before their edges are compared, so a row without its address
    // fails here.
    ASSERT_TRUE(name && address);
    EXPECT_LT(name->max.x, address->min.x);
  }
}

}  // namespace
}  // namespace varnok::menu

// Page 14, the server browser: its frame, tabs, prompts and actions.
#include <fmt/format.h>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/browser_parts.h"
#include "varnok/menu/online/join_gates.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/saved_servers.h"
#include "varnok/menu/online/text_entry.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;
namespace colour = browser_colour;

// The list goes on being pinged this long after the page was last drawn.
constexpr std::chrono::seconds kPingAfterPage(3);
// Counted in characters; since the search box takes only plain ASCII, that is also its length in
// bytes.
constexpr size_t kLongestSearch = 40;
constexpr float kTabTop = 170, kTabHeight = 34, kTabLabelSize = 13, kBadgeTextSize = 9.25f;
constexpr double kToastSeconds = 2.5;

// Called when the tab or the typed search changes, because the old row number would point at
// another server in the new list.
void ResetSelection(BrowserState& browser) {
  browser.selected = 0;
  browser.scroll = 0;
}

// Also ends typing, so a new tab does not start out swallowing buttons as text input.
void ResetView(BrowserState& browser) {
  ResetSelection(browser);
  browser.keys_active = false;
  browser.search_typing = false;
}

void ShoulderTabs(BrowserState& browser, const Input& input) {
  int& tab = browser.query.tab;
  // Brings a stored tab into range first, since it later indexes the tab names, counts and boxes.
  tab = std::clamp(tab, 0, kTabCount - 1);
  // Adding kTabCount before the remainder keeps the value from going negative: from tab 0 the
  // result is kTabCount - 1, the last tab.
  if (input.lb) tab = (tab + kTabCount - 1) % kTabCount;
  if (input.rb) tab = (tab + 1) % kTabCount;
  if (input.lb || input.rb) ResetView(browser);
}

void TypeSearch(Frame& frame, BrowserState& browser) {
  AskForTextInput();
  std::string& search = browser.query.search;
  for (const ImWchar character : frame.io.InputQueueCharacters) {
    // Takes printable ASCII only, which lets Backspace remove one character by removing one byte.
    // Characters beyond the limit are dropped.
    if (character < 32 || character > 126 || search.size() >= kLongestSearch) continue;
    search += static_cast<char>(character);
    ResetSelection(browser);
  }
  if (BackspacePressed() && !search.empty()) {
    search.pop_back();
    browser.selected = 0;
  }
  Input& input = frame.input;
  if (input.a || input.b) browser.search_typing = false;
  // Takes these buttons away from the later steps of the frame, so a letter that is also a button,
  // or the B that ends typing, does not join, refresh or leave. Up and down are left as they are.
  input.left = input.right = input.a = input.b = input.x = input.y = false;
}

std::string HeadLine(const GameMenu& menu, size_t listed) {
  if (!menu.server_list.reachable())
    return "PACIFIC THEATRE · THE SERVER LIST IS NOT REACHABLE RIGHT NOW";
  // Asked only once the list is reachable; otherwise the heading shows no counts at all.
  const int online = menu.server_list.players_online();
  return fmt::format("PACIFIC THEATRE · {} {} · {} {} ONLINE", listed,
                     listed == 1 ? "SERVER" : "SERVERS", online,
                     online == 1 ? "PLAYER" : "PLAYERS");
}

void Heading(Frame& frame, size_t listed) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 10.5f * s, stage.At(48, 91), colour::kHeadLine,
              HeadLine(frame.menu, listed), 2 * s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 40 * s, stage.At(48, 105), kit::kCream,
                "SERVER BROWSER");
}

// `box` is in pixels for drawing and mouse tests, while the two widths are in stage units. An
// empty `count` means that the tab has no badge.
struct TabBox {
  Rect box;
  float label_width = 0;
  float badge_width = 0;
  std::string count;
};

// Works out the boxes before anything is drawn, because the mouse test must know them all to tell
// which of the overlapping tabs is on top.
std::vector<TabBox> LayOutTabs(const Stage& stage, const BrowserState& browser,
                               const TabCounts& counts, size_t lan_found) {
  ImFont* font = kit::GetFonts()->bold;
  const float s = stage.scale;
  std::vector<TabBox> tabs;
  float x = 48;
  for (int tab = 0; tab < kTabCount; ++tab) {
    TabBox box{.label_width = kit::TextWidth(font, kTabLabelSize * s, kTabNames[tab]) / s};
    // Relies on the counted tabs having the lowest numbers, up to the favourites.
    if (tab <= kTabFavourites) box.count = std::to_string(counts[tab]);
    // The LAN tab has a number only while it is open, which is also the only time the page runs
    // the scan.
    if (tab == kTabLan && browser.query.tab == kTabLan) box.count = std::to_string(lan_found);
    if (!box.count.empty())
      box.badge_width = kit::TextWidth(font, kBadgeTextSize * s, box.count) / s + 10;
    // With a label of 60 units, a tab without a badge is 22 + 60 + 22 = 104 wide; with a badge of
    // 16 it is 22 + 60 + 10 + 16 + 14 = 122.
    const float width = 22 + box.label_width + (box.count.empty() ? 22 : 10 + box.badge_width + 14);
    // Other tabs begin 4 units lower but share the bottom edge, so the current one stands out
    // above them.
    const float top = kTabTop + (tab == browser.query.tab ? 0 : 4);
    box.box = stage.Box(x, top, x + width, kTabTop + kTabHeight);
    tabs.push_back(box);
    // Each tab begins 3 units inside the one before it, which is why drawing and mouse tests need
    // an order.
    x += width - 3;
  }
  return tabs;
}

void DrawTab(Frame& frame, const TabBox& tab, int index, bool current, bool hovered) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  ImFont* font = kit::GetFonts()->bold;
  kit::FolderTab(frame.draw, tab.box, s, current, hovered);
  // The current tab's middle is at 170 + 17 = 187 units. The others are 4 units shorter at the
  // top, so their middle lies 2 lower, at 189.
  const float middle = (kTabTop + kTabHeight / 2) * s + stage.origin.y + (current ? 0 : 2 * s);
  const ImVec2 label_at(tab.box.min.x + 22 * s, middle - kTabLabelSize * s * 0.6f);
  kit::Text(frame.draw, font, kTabLabelSize * s, label_at, current ? kit::kInk : colour::kTabLabel,
            kTabNames[index]);
  if (tab.count.empty()) return;
  const Rect badge = Rect::Sized({label_at.x + (tab.label_width + 10) * s, middle - 7.5f * s},
                                 {tab.badge_width * s, 15 * s});
  // The corner radius is half the badge's height of 15 units, which gives it round ends.
  kit::Fill(frame.draw, badge, current ? kit::kPlate : colour::kBadgeFaint, 7.5f * s);
  const float text_width = kit::TextWidth(font, 8 * s, tab.count);
  kit::Text(frame.draw, font, 8 * s, {badge.centre().x - text_width / 2, badge.min.y + 3 * s},
            current ? kit::kChalk : kit::kInk, tab.count);
}

void Tabs(Frame& frame, BrowserState& browser, const TabCounts& counts, size_t lan_found) {
  const std::vector<TabBox> tabs = LayOutTabs(frame.stage, browser, counts, lan_found);
  const int current = browser.query.tab;
  // The current tab lies over the others, and the left ones over their right neighbours.
  int hovered = -1;
  // Tests in the order of what lies on top: first the current tab, then from the left, stopping at
  // the first hit. Where two tabs overlap, the one that looks hovered is then the one that a click
  // opens.
  if (tabs[current].box.Hovered()) {
    hovered = current;
  } else {
    for (int tab = 0; tab < kTabCount && hovered < 0; ++tab) {
      if (tabs[tab].box.Hovered()) hovered = tab;
    }
  }
  // Drawn from right to left with the current tab last, the reverse of the test order above.
  // Change the two together.
  for (int tab = kTabCount - 1; tab >= 0; --tab) {
    if (tab != current) DrawTab(frame, tabs[tab], tab, false, tab == hovered);
  }
  DrawTab(frame, tabs[current], current, true, current == hovered);
  // A click on the current tab counts as well: it ends typing and returns the list to its first
  // row.
  if (hovered >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    browser.query.tab = hovered;
    ResetView(browser);
  }
}

}  // namespace

std::vector<Cue> BrowserCues(const BrowserState& browser, bool keyboard) {
  // Where a field takes the letters, Q and E type, and Page Up changes the tab in their place.
  const Cue tabs = keyboard && BrowserTakesText(browser) ? Cue{Button::LB, "TABS", "PgUp"}
                                                         : Cue{Button::LB, "TABS"};
  // Comes before the general case for lists, since A and B only end the typing here and X and Y do
  // nothing.
  if (browser.query.tab != kTabDirect && browser.search_typing) {
    return {tabs, {Button::B, "DONE TYPING"}};
  }
  if (browser.query.tab != kTabDirect) {
    return {{Button::A, "JOIN"},
            {Button::X, "REFRESH"},
            {Button::Y, "FAVOURITE"},
            {Button::LB, "TABS"},
            {Button::B, "BACK"}};
  }
  // On a keyboard the letters go straight into the field, so no cue offers A for typing as it does
  // on a controller.
  if (keyboard) {
    if (browser.keys_active) {
      return {{Button::X, "DELETE", "Backspace"},
              {Button::Start, "CONNECT", "Enter"},
              {Button::B, "DONE TYPING"}};
    }
    return {{Button::Start, "CONNECT", "Enter"}, tabs, {Button::B, "BACK"}};
  }
  if (browser.keys_active) {
    return {{Button::A, "TYPE"},
            {Button::X, "DELETE"},
            {Button::Start, "CONNECT", "Enter"},
            {Button::B, "DONE TYPING"}};
  }
  return {{Button::A, "TYPE"},
          {Button::Start, "CONNECT", "Enter"},
          {Button::LB, "TABS"},
          {Button::B, "BACK"}};
}

namespace {

void Toast(Frame& frame, const BrowserState& browser) {
  // The text is not cleared when its time is over; its age alone decides whether it shows.
  if (frame.now - browser.toast_at > kToastSeconds) return;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 10 * frame.stage.scale,
              frame.stage.At(kTableLeft, kTableBottom + 8), kit::kSand, browser.toast,
              2 * frame.stage.scale);
}

void ToggleFavourite(GameMenu& menu, const ServerInfo& server) {
  const std::string& key = FavouriteKey(server);
  const FavouriteChange change = ToggledFavourite(Favourites(menu.settings), key);
  // No value means that there was no room for another favourite. The stored setting then stays as
  // it was.
  if (!change.value) {
    ShowJoinToast(menu, "THE FAVOURITES ARE FULL");
    QOR_LOG_INFO("VN browser: not kept as a favourite (no room): {} ({})", server.name, key);
    return;
  }
  menu.settings.Store(kFavouritesKey, *change.value);
  ShowJoinToast(menu, change.added ? "KEPT IN THE FAVOURITES" : "TAKEN OUT OF THE FAVOURITES");
  QOR_LOG_INFO("VN browser: {} {} ({})",
               change.added ? "a favourite:" : "no longer a favourite:", server.name, key);
}

void JoinChosen(GameMenu& menu, const ServerInfo& server, bool lan_tab) {
  // Checked for both kinds of server, before anything about the join is set up.
  if (IsFull(server)) return ShowJoinToast(menu, "THAT SERVER IS FULL");
  QOR_LOG_INFO("VN browser: join {} ({})", server.name, server.map);
  if (!lan_tab) return Join(menu, server);
  // Cuts at the last colon, so "host:port" gives "host" and colons inside the host part are kept.
  // Without a colon `rfind` gives npos, and the whole address is taken.
  const size_t colon = server.address.rfind(':');
  // Stored in the menu first; the join below then takes the same host from there.
  menu.own_backend.restart_backend = server.address.substr(0, colon);
  JoinOnOwnBackend(menu, menu.own_backend.restart_backend, server);
}

// The actions of tabs 0 to 3, in their order.
void Act(Frame& frame, const ServerInfo* chosen, bool join_asked) {
  GameMenu& menu = frame.menu;
  BrowserState& browser = menu.State<BrowserState>();
  const Input& input = frame.input;
  const bool lan_tab = browser.query.tab == kTabLan;
  if (input.x) {
    // The same press also reaches LanScanTick earlier in the frame when the LAN tab is open; here
    // only the message differs.
    menu.server_list.Refresh();
    ShowJoinToast(menu, lan_tab ? "ASKING YOUR NETWORK" : "REFRESHING THE LIST");
  }
  // LAN servers cannot be made favourites, so Y does nothing on that tab.
  if (input.y && chosen && !lan_tab) ToggleFavourite(menu, *chosen);
  // The join may copy the record of a list that the toggle has just replaced.
  if (chosen && (input.a || join_asked)) JoinChosen(menu, ServerInfo(*chosen), lan_tab);
  if (input.b) LeaveBrowser(menu);
}

void ListTabs(Frame& frame, const std::vector<ServerInfo>& shown, bool badge_clicked) {
  GameMenu& menu = frame.menu;
  BrowserState& browser = menu.State<BrowserState>();
  ChipsAndSearch(frame);
  const bool lan_tab = browser.query.tab == kTabLan;
  const bool row_join = ServerTable(frame, shown, lan_tab);
  Toast(frame, browser);
  // Null for an empty list, which Act takes as nothing to join or keep. Otherwise `selected` must
  // already lie inside the list.
  const ServerInfo* chosen = shown.empty() ? nullptr : &shown[browser.selected];
  const std::vector<std::string> favourites = Favourites(menu.settings);
  const bool favourite =
      chosen && std::ranges::find(favourites, FavouriteKey(*chosen)) != favourites.end();
  const bool button_join = DetailsPanel(frame, chosen, favourite);
  // Opening the account takes the whole frame: a join, refresh or step back asked for at the same
  // moment is dropped.
  if (badge_clicked || frame.input.view) return BeginAccount(menu, false);
  Act(frame, chosen, row_join || button_join);
}

std::vector<ServerInfo> LanServers(const BrowserState& browser) {
  // Copies while the lock is held, so the page can draw from its own list without keeping the
  // scan's mutex.
  std::lock_guard lock(browser.lan_scan->mutex);
  return browser.lan_scan->servers;
}

}  // namespace

// The order matters: cues come first because they can press buttons, then the tab and the search
// text settle, then the list is built from them, and only then is anything laid out or joined.
void BrowserPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  BrowserState& browser = menu.State<BrowserState>();
  menu.NotePage("server browser");
  CheckForUpdateWhenStale(menu);
  MenuBackdrop(frame);
  // Each drawn frame moves the deadline on, so pinging ends by itself soon after the page is gone.
  menu.server_list.PingUntil(qor::Clock::now() + kPingAfterPage);
  const StatusLine& status = OnlineStatus(menu);

  // A click on a cue presses its button for the steps that follow, the tab keys and the search
  // box's among them.
  Prompts(frame, frame.stage.At(48, 662),
          BrowserCues(browser, PromptStyle(menu) == kit::Style::Keyboard), 15);
  ShoulderTabs(browser, frame.input);
  // No text is taken in the frame of a tab change, so a character queued by the same key press
  // does not end up in the search.
  const bool shoulder = frame.input.lb || frame.input.rb;
  if (!shoulder && browser.query.tab < kTabDirect && browser.search_typing)
    TypeSearch(frame, browser);

  // Follows the tab and search steps, so a change made in this frame already counts for the list.
  const ShownServers& registry = RefreshShown(menu, menu.server_list.servers());
  if (browser.query.tab == kTabLan) LanScanTick(menu, frame.input.x);
  const std::vector<ServerInfo> lan = LanServers(browser);
  const bool lan_tab = browser.query.tab == kTabLan;
  // Refers to one of the two lists above without copying it, so both must live until the table and
  // the details are done.
  const std::vector<ServerInfo>& shown = lan_tab ? lan : registry.servers;

  // Counts the source list, not the rows that the current tab shows.
  Heading(frame, registry.source->size());
  Tabs(frame, browser, registry.counts, lan.size());
  MenuFoot(frame, /*stamp=*/true, kTableBottom);
  const bool badge_clicked = MenuChrome(frame, status, /*brand=*/true);
  // Reads the tab again, since a click in Tabs may have changed it. The direct tab has no server
  // list, so it returns before the list's actions can run; only the account is handled here.
  if (browser.query.tab == kTabDirect) {
    DirectPanel(frame, frame.stage.Box(kTableLeft, kTableTop, kTableRight, kTableBottom),
                frame.stage.Box(kPanelLeft, kTableTop, kPanelRight, kTableBottom));
    if (badge_clicked || frame.input.view) BeginAccount(menu, false);
    return;
  }
  ListTabs(frame, shown, badge_clicked);
}

// The direct tab takes letters whenever it is open, the tabs numbered below it only while the
// search is being typed.
bool BrowserTakesText(const BrowserState& browser) {
  return browser.query.tab == kTabDirect ||
         (browser.search_typing && browser.query.tab < kTabDirect);
}

bool BrowserTakesText(GameMenu& menu) { return BrowserTakesText(menu.State<BrowserState>()); }

void OpenBrowser(GameMenu& menu) {
  BrowserState& browser = menu.State<BrowserState>();
  // Only the row and the scroll offset start anew; the tab and the search text stay as the player
  // left them.
  ResetSelection(browser);
  // The servers are pinged quickly for a while, so that their pings show soon.
  menu.server_list.PingUntil(qor::Clock::now() + std::chrono::seconds(12));
  menu.server_list.Refresh();
  menu.page = Page::kBrowser;
  QOR_LOG_INFO("VN menu: server browser");
}

void LeaveBrowser(GameMenu& menu) {
  BrowserState& browser = menu.State<BrowserState>();
  // Typing must end here, or the next visit would begin with the letters going to a field.
  browser.search_typing = browser.keys_active = false;
  // Puts the home menu's selection on the browser's row, in whichever of the two home pages
  // follows.
  menu.menu_row = kHomeBrowser;
  menu.page = menu.launcher.mode ? Page::kLauncherHome : Page::kMainMenu;
}

}  // namespace varnok::menu

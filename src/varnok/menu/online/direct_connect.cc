// The DIRECT CONNECT tab, where the player types a server's address, and the scan of the local
// network.
#include <fmt/format.h>

#include <thread>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/browser_parts.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/saved_servers.h"
#include "varnok/menu/online/text_entry.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/online/registry/registry_request.h"

namespace varnok::menu {
namespace {

namespace colour = browser_colour;

// The shortest wait between two scans that are not forced, counted from the start of the earlier
// one.
constexpr double kLanScanSeconds = 3;
// Only the drawing is cut to this many rows; the stored list is not touched.
constexpr size_t kRecentRows = 4;

constexpr std::string_view kAddressMessage = "Type an address, like 203.0.113.24:18300, or a name.";
constexpr std::string_view kNowhereMessage =
    "No server answers at that address, on the main backend or on a backend of its own. Check the "
    "address and its port.";

// The keys lie row by row: key i stands in row i / columns and column i % columns. The span does
// not own its labels, so the arrays behind it must live as long as the table. The height is in
// stage units and is scaled when drawn.
struct KeyTable {
  std::span<const std::string_view> keys;
  int columns;
  float key_height;
};

// A label is also the key's command, since PressKey compares the text: renaming GO, DEL or ABC
// here without changing PressKey would make that key type its first letter.
constexpr std::string_view kDigitKeys[] = {"1", "2", "3", "DEL", "4",   "5", "6", ".",
                                           "7", "8", "9", ":",   "ABC", "0", "-", "GO"};
constexpr std::string_view kLetterKeys[] = {"Q", "W", "E", "R", "T", "Y", "U", "I",   "O",   "P",
                                            "A", "S", "D", "F", "G", "H", "J", "K",   "L",   ".",
                                            "Z", "X", "C", "V", "B", "N", "M", "123", "DEL", "GO"};
// Both tables fill their last row, 16 keys in 4 columns and 30 in 10, so moving up and down on
// them keeps the column.
constexpr KeyTable kDigits{kDigitKeys, 4, 48};
constexpr KeyTable kLetters{kLetterKeys, 10, 40};

// The answer changes as soon as keys_letters flips, so a reference taken before a press of ABC or
// 123 names the old table.
const KeyTable& Keys(const BrowserState& browser) {
  return browser.keys_letters ? kLetters : kDigits;
}

const kit::Fonts& Fonts() { return *kit::GetFonts(); }

// Typed, pasted and on screen characters all pass through here. One that is refused, or that comes
// when the text is full, is dropped without a message. The cast keeps a single byte, so the filter
// has to come first.
void Append(BrowserState& browser, char32_t character) {
  if (IsDirectTextCharacter(character) && browser.direct_text.size() < kLongestDirectText)
    browser.direct_text += static_cast<char>(character);
}

// DEL on an empty text does nothing, as pop_back on an empty string is undefined.
void DeleteLast(BrowserState& browser) {
  if (!browser.direct_text.empty()) browser.direct_text.pop_back();
}

void TypeAddress(Frame& frame, BrowserState& browser) {
  AskForTextInput();
  for (const ImWchar character : frame.io.InputQueueCharacters) {
    if (!IsDirectTextCharacter(character)) continue;
    Append(browser, character);
    // Typing on a real keyboard puts the on screen highlight away, even if the text was full and
    // nothing was added.
    browser.keys_active = false;
  }
  if (BackspacePressed()) DeleteLast(browser);
  // The false turns key repeat off, so holding Ctrl+V pastes once.
  const bool paste = (frame.io.KeyCtrl && ImGui::IsKeyPressed(ImGuiKey_V, false));
  if (!paste) return;
  const char* clipboard = ImGui::GetClipboardText();
  // A null clipboard counts as empty. The cast to uint8_t stops a byte above 127 from being
  // sign-extended into a huge char32_t. Refused characters are skipped one by one, and the rest
  // still go in.
  for (const char* c = clipboard ? clipboard : ""; *c; ++c)
    Append(browser, static_cast<uint8_t>(*c));
}

// Runs on its own thread and touches nothing of the menu but the shared lookup. The main backend
// is asked first. After that, a typed port asks the host's own registry for exactly that port;
// without one, the host's list is tried, then the default game port.
void Lookup(std::shared_ptr<DirectLookup> lookup, DirectTarget target) {
  const std::string own_registry = RegistryAt(target.host);
  ServerInfo found;
  int state = DirectLookup::kNowhere;
  if (ServerList::Find(target.host, target.port, found)) {
    state = DirectLookup::kOnMainBackend;
  } else if (target.port_given) {
    if (ServerList::Find(target.host, target.port, found, own_registry))
      state = DirectLookup::kOnOwnBackend;
  } else if (std::vector<ServerInfo> listed;
             ServerList::ListAt(target.host, listed) && !listed.empty()) {
    // The server comes from the host's list, so its port need not be the default one.
    found = *BusiestWithRoom(listed);
    state = DirectLookup::kOnOwnBackend;
  } else if (ServerList::Find(target.host, kDefaultGamePort, found, own_registry)) {
    state = DirectLookup::kOnOwnBackend;
  }
  // The result has to be in place before the state changes: FinishLookup reads found as soon as
  // the state is no longer kLooking, and no lock guards it.
  lookup->found = std::move(found);
  lookup->state.exchange(state);
}

void DirectConnect(GameMenu& menu, BrowserState& browser) {
  // One lookup at a time: pressing CONNECT again while one runs does nothing.
  if (browser.lookup) return;
  const std::optional<DirectTarget> target =
      browser.direct_text.empty() ? std::nullopt : ParseDirectText(browser.direct_text);
  if (!target) {
    browser.direct_message = kAddressMessage;
    return;
  }
  browser.direct_message.clear();
  browser.lookup = std::make_shared<DirectLookup>();
  browser.lookup->found.ping = -1;
  // The player can go on editing during the lookup, so the recent list is given this copy and not
  // the text as it stands later.
  browser.lookup->typed = browser.direct_text;
  QOR_LOG_INFO("VN browser: Direct connect to {}:{}", target->host, target->port);
  // Kept before the answer is known; FinishLookup passes it on only if the server turns out to be
  // on its own backend.
  menu.own_backend.restart_backend = target->host;
  // The thread gets its own copies of the pointer and the target, so it can finish even after the
  // menu has let go of the lookup.
  std::thread(Lookup, browser.lookup, *target).detach();
}

// Polled each time the panel runs: it returns at once while the thread is still looking, so the
// menu never waits for the network.
void FinishLookup(GameMenu& menu, BrowserState& browser) {
  if (!browser.lookup) return;
  const int state = browser.lookup->state.load();
  if (state == DirectLookup::kLooking) return;
  // Taking the lookup out of the browser first lets a new attempt start, whichever way this one
  // ended.
  const std::shared_ptr<DirectLookup> lookup = std::exchange(browser.lookup, nullptr);
  if (state != DirectLookup::kOnMainBackend && state != DirectLookup::kOnOwnBackend) {
    browser.direct_message = kNowhereMessage;
    return;
  }
  const ServerInfo server = lookup->found;
  // Stored before the join is tried, so a server that a password or a question holds up is still
  // among the recent ones.
  menu.settings.Store(kRecentKey,
                      WithRecent(RecentServers(menu.settings), server.name, lookup->typed));
  if (state == DirectLookup::kOnMainBackend) return Join(menu, server);
  JoinOnOwnBackend(menu, menu.own_backend.restart_backend, server);
}

// Gives whether the CONNECT button was clicked.
bool AddressCard(Frame& frame, BrowserState& browser, const Rect& card) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = Fonts();
  kit::PaperArt(frame.draw, card);
  ImVec2 at = card.min + stage.By(26, 24);
  kit::Spaced(frame.draw, fonts.caption, 10 * s, at, kit::kInkFaint, "JOIN A SERVER BY ITS ADDRESS",
              2 * s);
  at.y += 18 * s;
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 30 * s, at, kit::kInk, "DIRECT CONNECT");
  at.y += 44 * s;
  // Wrapped gives the height it used, and the address box moves down by that much.
  at.y += kit::Wrapped(frame.draw, fonts.plain, 13.25f * s, at, kit::kInkSoft,
                       "For a server that is not listed, such as a friend's custom match or a LAN "
                       "server. Ask its host for the address.",
                       440 * s);
  at.y += 16 * s;
  const Rect box = Rect::Sized(at, stage.By(430, 42));
  kit::Fill(frame.draw, box, kit::kPaperLight);
  kit::Outline(frame.draw, box, kit::kGreen, 2 * s);
  const ImVec2 text_at(box.min.x + 12 * s, box.centre().y - 17 * s * 0.6f);
  kit::Text(frame.draw, fonts.bold, 17 * s, text_at, kit::kInk, browser.direct_text);
  if (CaretShows(frame.now)) {
    const float x = text_at.x + kit::TextWidth(fonts.bold, 17 * s, browser.direct_text) + 1;
    kit::Fill(frame.draw, {{x, box.min.y + 10 * s}, {x + 2 * s, box.max.y - 10 * s}}, kit::kInk);
  }
  const Rect button = Rect::Sized({box.max.x + 12 * s, box.min.y}, {150 * s, box.height()});
  const bool clicked = GreenButton(frame, button, kit::Button::Start, "CONNECT", "Enter");

  at.y = box.max.y + 12 * s;
  std::string status = "AN ADDRESS AND PORT, OR A NAME. THE PORT IS 18300 IF YOU LEAVE IT OUT.";
  ImU32 status_colour = kit::kInkFaint;
  // A running lookup hides an earlier message, and a message hides the hint.
  if (browser.lookup) {
    status = "LOOKING FOR THE SERVER...";
  } else if (!browser.direct_message.empty()) {
    status = qor::ToUpper(browser.direct_message);
    status_colour = kit::kStampRed;
  }
  // The longer messages can be wider than the card; the clip cuts them at its edge.
  frame.draw->PushClipRect(card.min, card.max, true);
  kit::Spaced(frame.draw, fonts.caption, 9.5f * s, at, status_colour, status, 1.5f * s);
  frame.draw->PopClipRect();

  const std::vector<std::string> recent = RecentServers(frame.menu.settings);
  // Y only fills in the first recent address. The player still has to connect.
  if (frame.input.y && !recent.empty()) {
    browser.direct_text = RecentAddress(recent.front());
    browser.direct_message.clear();
  }
  if (recent.empty()) return clicked;
  at.y += 30 * s;
  kit::Spaced(frame.draw, fonts.caption, 10 * s, at, kit::kInkFaint, "RECENT", 2 * s);
  at.y += 18 * s;
  for (size_t i = 0; i < std::min(recent.size(), kRecentRows); ++i) {
    const Rect row{{at.x, at.y + i * 34 * s}, {card.max.x - 26 * s, at.y + (i + 1) * 34 * s}};
    if (row.Hovered()) kit::Fill(frame.draw, row, colour::kRowHover);
    const std::string_view address = RecentAddress(recent[i]);
    // The address is set against the right edge, so its width must be known before the name can be
    // given what is left.
    const float width = kit::SpacedWidth(fonts.caption, 10 * s, address, s);
    const float address_left = row.max.x - 8 * s - width;
    // A long name gives way to the address beside it.
    const float name_room = address_left - 16 * s - (row.min.x + 8 * s);
    kit::Text(frame.draw, fonts.bold, 13.75f * s, {row.min.x + 8 * s, row.centre().y - 8 * s},
              kit::kInk, kit::CutToWidth(fonts.bold, 13.75f * s, RecentName(recent[i]), name_room));
    kit::Spaced(frame.draw, fonts.caption, 10 * s, {address_left, row.centre().y - 5 * s},
                kit::kInkFaint, address, s);
    kit::Fill(frame.draw, {{row.min.x, row.max.y - 1}, row.max}, colour::kRule);
    if (row.Clicked()) {
      browser.direct_text = address;
      browser.direct_message.clear();
    }
  }
  return clicked;
}

// Gives the key that was clicked, if any.
std::optional<int> KeysCard(Frame& frame, BrowserState& browser, const Rect& card) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = Fonts();
  const KeyTable& table = Keys(browser);
  const int count = static_cast<int>(table.keys.size());
  // The tables differ in length, so the index is pulled into the one in use: 29 would become 15 on
  // the digits.
  browser.key_index = std::clamp(browser.key_index, 0, count - 1);
  kit::PaperArt(frame.draw, card);
  kit::Spaced(frame.draw, fonts.caption, 10 * s, card.min + stage.By(18, 18), kit::kInkFaint,
              "ON SCREEN KEYS", 2 * s);
  kit::Wrapped(frame.draw, fonts.plain, 12 * s, card.min + stage.By(18, 32), kit::kInkSoft,
               "With a controller: A opens them and types, X deletes, Start connects. A keyboard "
               "types straight in.",
               card.width() - 36 * s);
  const float gap = 5 * s;
  // The columns share what the two margins of 18 and the gaps leave: in a card 400 units wide,
  // four columns get (400 - 36 - 15) / 4 = 87.25 units each.
  const float width = (card.width() - 36 * s - gap * (table.columns - 1)) / table.columns;
  const ImVec2 origin = card.min + stage.By(18, 78);
  std::optional<int> clicked;
  for (int i = 0; i < count; ++i) {
    const ImVec2 at = origin + ImVec2((i % table.columns) * (width + gap),
                                      (i / table.columns) * (table.key_height * s + gap));
    const Rect key = Rect::Sized(at, {width, table.key_height * s});
    const bool lit = browser.keys_active && i == browser.key_index;
    kit::Fill(frame.draw, key,
              lit             ? kit::kGreen
              : key.Hovered() ? kit::kPaperLight
                              : colour::kFullBox);
    kit::Outline(frame.draw, key, lit ? kit::kGreenShadow : kit::kPaperEdge);
    const std::string_view label = table.keys[i];
    const float size = (label.size() == 1 ? 14 : 9) * s;
    const float label_width = kit::TextWidth(fonts.bold, size, label);
    kit::Text(frame.draw, fonts.bold, size, key.centre() - ImVec2(label_width / 2, size * 0.6f),
              lit ? kit::kCream : kit::kInk, label);
    // The click is handed back and not acted on here, because pressing ABC or 123 would swap the
    // table in the middle of the drawing.
    if (key.Clicked()) clicked = i;
  }
  return clicked;
}

// Gives whether the key connects.
bool PressKey(BrowserState& browser, int index) {
  // The index must lie within the table in use; KeysCard clamps it earlier in the same frame.
  const std::string_view label = Keys(browser).keys[index];
  if (label == "GO") return true;
  if (label == "DEL") {
    DeleteLast(browser);
  } else if (label == "ABC" || label == "123") {
    browser.keys_letters = !browser.keys_letters;
    browser.key_index = 0;
  } else {
    // Letter keys show capitals but type small letters: Q adds q.
    Append(browser, browser.keys_letters ? qor::ToLower(label.front()) : label.front());
  }
  return false;
}

// Left and right wrap within the row, and up and down wrap through the whole table. On the digits,
// left from 4 gives 4 + (0 + 3) % 4 = 7, and up from 1 gives (1 - 4 + 16) % 16 = 13, still in the
// second column.
void MoveOnKeys(BrowserState& browser, const Input& input) {
  const KeyTable& table = Keys(browser);
  const int count = static_cast<int>(table.keys.size()), columns = table.columns;
  int& index = browser.key_index;
  const int row_start = index - index % columns;
  const int row_size = std::min(columns, count - row_start);
  if (input.left) index = row_start + (index - row_start + row_size - 1) % row_size;
  if (input.right) index = row_start + (index - row_start + 1) % row_size;
  if (input.up) index = (index - columns + count) % count;
  if (input.down) index = (index + columns) % count;
}

}  // namespace

void DirectPanel(Frame& frame, const Rect& left, const Rect& right) {
  GameMenu& menu = frame.menu;
  BrowserState& browser = menu.State<BrowserState>();
  Input& input = frame.input;
  // Start connects, so an A in the same frame must not also open the keys or type one.
  if (input.start) input.a = false;
  TypeAddress(frame, browser);
  FinishLookup(menu, browser);
  // A finished lookup may have begun a join and changed the page, and then nothing more of this
  // panel may be drawn or handled.
  if (menu.page != Page::kBrowser) return;

  const bool button = AddressCard(frame, browser, left);
  const std::optional<int> clicked_key = KeysCard(frame, browser, right);
  bool connect = button || input.start || EnterPressed();
  if (clicked_key) {
    // Set before the press, because ABC and 123 put the highlight back on the first key and that
    // has to stand.
    browser.key_index = *clicked_key;
    connect |= PressKey(browser, *clicked_key);
  }
  if (browser.keys_active) {
    MoveOnKeys(browser, input);
    // Enter already connects, so it must not press the highlighted key as well.
    if (input.a && !EnterPressed()) connect |= PressKey(browser, browser.key_index);
    if (input.x) DeleteLast(browser);
  } else if (input.a && !ImGui::IsKeyDown(ImGuiKey_Enter) &&
             !ImGui::IsKeyDown(ImGuiKey_KeypadEnter)) {
    browser.keys_active = true;
  }
  if (connect) DirectConnect(menu, browser);
  // The first B puts the keys away, and the next one leaves the browser.
  if (input.b) {
    if (browser.keys_active) {
      browser.keys_active = false;
    } else {
      LeaveBrowser(menu);
    }
  }
  // Both presses are used up here, so that code running later in the frame does not act on them
  // again.
  input.a = input.b = false;
}

void LanScanTick(GameMenu& menu, bool force) {
  BrowserState& browser = menu.State<BrowserState>();
  const std::shared_ptr<LanScan> scan = browser.lan_scan;
  const double now = ImGui::GetTime();
  // Force skips the wait but not the busy check, so two scans never overlap.
  if (scan->busy || (!force && now - browser.lan_scan_at < kLanScanSeconds)) return;
  browser.lan_scan_at = now;
  // Set before the thread starts, or the next tick could start a second scan. The thread clears it
  // after emptying the list.
  scan->busy = true;
  // No discovery is sent on this platform: a scan finds what a LAN host would answer, which is
  // none.
  std::thread([scan] {
    std::lock_guard lock(scan->mutex);
    scan->servers.clear();
    scan->busy = false;
  }).detach();
}

}  // namespace varnok::menu

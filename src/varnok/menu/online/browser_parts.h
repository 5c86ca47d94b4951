// The pieces of the server browser's page, each drawn and run once a frame on the UI thread.
#pragma once

#include <string>
#include <vector>

#include "varnok/kit/palette.h"
#include "varnok/menu/core/frame.h"
#include "varnok/menu/online/browser_state.h"
#include "varnok/menu/widgets/prompts.h"

namespace varnok::menu {

// The browser's colours beyond the kit's palette.
namespace browser_colour {
inline constexpr ImU32 kHeadLine = kit::kKhaki;
inline constexpr ImU32 kTabLabel = 0xd71b2422;
inline constexpr ImU32 kBadgeFaint = 0x3c1b2422;
inline constexpr ImU32 kRowHover = 0x101b2422;
inline constexpr ImU32 kRowLine = 0x1e1b2422;
inline constexpr ImU32 kRackLight = 0xff6ebe78;
inline constexpr ImU32 kTickBadge = 0xff3a704a;
inline constexpr ImU32 kTickBadgePlain = 0x281b2422;
inline constexpr ImU32 kTickBadgeSelected = 0x28ffffff;
inline constexpr ImU32 kBarEmpty = 0x1e1b2422;
inline constexpr ImU32 kBarEmptySelected = 0x46ffffff;
inline constexpr ImU32 kPingMedium = 0xff1e96be;
inline constexpr ImU32 kPingSlow = 0xff2834b0;
inline constexpr ImU32 kPingUnlit = 0x2d1b2422;
inline constexpr ImU32 kPingUnlitSelected = 0x50ffffff;
inline constexpr ImU32 kRule = 0xff9fbfc9;
inline constexpr ImU32 kFullBox = 0xffb8d3dc;
inline constexpr ImU32 kPictureShade = 0xd2080c0a;
inline constexpr ImU32 kPictureClear = 0x00080c0a;
}  // namespace browser_colour

// Stage regions.
inline constexpr float kTableLeft = 48, kTableTop = 204, kTableRight = 872, kTableBottom = 640;
inline constexpr float kHeadBand = 30, kRowHeight = 36;
inline constexpr float kBodyHeight = kTableBottom - kTableTop - kHeadBand;
inline constexpr float kPanelLeft = 887, kPanelRight = 1232;

// The shown list of tabs 0 to 2, made again only when one of its inputs has changed.
const ShownServers& RefreshShown(GameMenu& menu, const ServerList::Servers& servers);

// The prompt strip of the page's tab, as the keys work there in the keyboard's style or the
// controller's: a field that takes the letters takes those of the keyboard's shortcuts too, Page
// Up then changing the tab, and where the keyboard types straight in, its Enter connects.
std::vector<Cue> BrowserCues(const BrowserState& browser, bool keyboard);
// Whether the search box or the Direct connect tab takes the letters.
bool BrowserTakesText(const BrowserState& browser);
// The chips and the search box above the table.
void ChipsAndSearch(Frame& frame);

// True when the player asked to join the selected row.
bool ServerTable(Frame& frame, const std::vector<ServerInfo>& shown, bool lan_tab);
// What the table says when it lists no server.
std::string EmptyText(const GameMenu& menu, const BrowserState& browser, bool lan_tab);

// True when the join button was clicked. A click on the favourite button presses Y.
bool DetailsPanel(Frame& frame, const ServerInfo* chosen, bool favourite);

// The DIRECT CONNECT tab: the left card with the address, the right one with the keys.
void DirectPanel(Frame& frame, const Rect& left, const Rect& right);
// Asks the network again when 3 s have passed, or at once when forced.
void LanScanTick(GameMenu& menu, bool force);

// B: to the home page that the player came from, on its SERVER BROWSER row.
void LeaveBrowser(GameMenu& menu);

}  // namespace varnok::menu

// The header and the foot that most pages share. A page draws them after its own content.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// By rank, less 1.
inline constexpr auto kRanks = std::to_array<std::string_view>({"Private",
                                                                "Private First Class",
                                                                "Lance Corporal",
                                                                "Corporal",
                                                                "Sergeant",
                                                                "Staff Sergeant",
                                                                "Gunnery Sergeant",
                                                                "Master Sergeant",
                                                                "First Sergeant",
                                                                "Master Gunnery Sergeant",
                                                                "Sergeant Major",
                                                                "Warrant Officer",
                                                                "Chief Warrant Officer",
                                                                "Second Lieutenant",
                                                                "First Lieutenant",
                                                                "Captain",
                                                                "Major",
                                                                "Lieutenant Colonel",
                                                                "Colonel",
                                                                "Brigadier General",
                                                                "Major General",
                                                                "Lieutenant General",
                                                                "General"});

// The line under the name card.
struct StatusLine {
  std::string text;
  bool online = true;
};

// Whether the servers can be reached, and who is on them. Valid until the next call.
const StatusLine& OnlineStatus(GameMenu& menu);

// The product's mark, the name card and the status. True when the card was clicked.
bool MenuChrome(Frame& frame, const StatusLine& status, bool brand);
// With the online status and the mark.
bool MenuChrome(Frame& frame);

// A shield with chevrons, or with dots for an officer, for when the game's own picture is missing.
void RankBadge(Frame& frame, ImVec2 centre, int rank);

// The play-test stamp at a page's foot, centred at `centre` and turned by `degrees`: lower where
// it would reach into the page's content above `content_bottom`, and smaller where the room below
// that is less than its height. Coordinates are the stage's.
void FootStamp(Frame& frame, ImVec2 centre, float degrees, float size_factor, float content_bottom);

// The update note and, with `stamp`, the play-test stamp in the bottom right corner, beneath the
// page's panels, which end at `content_bottom`. A page through which a match shows leaves the stamp
// out there, where the game's own HUD is. A page whose prompt strip along the foot ends at stage x
// `strip_end` has the note shrink to the room right of it.
void MenuFoot(Frame& frame, bool stamp = true, float content_bottom = 0, float strip_end = 0);

}  // namespace varnok::menu

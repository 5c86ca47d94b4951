// What the home page does in each of its frames besides drawing: the automatic update checks, the
// what's-new notes and the join on a server's own backend. Each takes the time as an argument.
#pragma once

#include <optional>
#include <string_view>

#include "varnok/update/update.h"

namespace varnok::menu {

class GameMenu;
struct UpdateChecks;

// The update's state as the home page's checks go by it.
struct UpdateSeen {
  update::State state;
  // In state Checked: the feed answered.
  bool up_to_date = false;
  // In state Failed: the install failed, which only the player tries again, since the check would
  // find the same download ready and take them back to it.
  bool install_failed = false;
};

// Why the home page checks for an update in this frame, if it does: again after a failed download
// (three times a run) or a check without answer, on a widening schedule, when the page is reached
// with an answer over ten minutes old, and every six hours, except after a failed install. `gap`
// is the time since the page's previous frame. Counts the re-checks in `checks`.
std::optional<std::string_view> UpdateCheckDue(const UpdateSeen& seen, UpdateChecks& checks,
                                               double now, double gap);
void UpdateOnMenu(GameMenu& menu, double now, double gap);
// Whether a question or the Add-to-Steam dialog holds the page, so that nothing opens over it.
bool HomeHeld(GameMenu& menu);
// Opens the update page once the downloaded update is ready.
void ReadyUpdateJump(GameMenu& menu);
// Opens the what's-new pop-up once after a change of version.
void WhatsNewTick(GameMenu& menu);
void OwnBackendTick(GameMenu& menu, double now);

// In state Checked or Failed checks again; in state Ready opens the update page.
void UpdateNow(GameMenu& menu);

}  // namespace varnok::menu

// The state that the home page and the pages beneath it share. Each record is one of the menu's
// `State<T>()`. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "varnok/update/changelog.h"

namespace varnok::menu {

// The entries of the help page.
enum HelpEntry { kHelpTutorial, kHelpControls, kHelpCredits, kHelpEntryCount };

struct HelpState {
  int row = kHelpTutorial;
};

// The tabs of the controls page.
enum ControlsTab { kTabOnFoot, kTabVehicles, kTabPlanes, kControlsTabCount };

// Whether it was opened from the pause page is the menu's `from_pause.controls`.
struct ControlsState {
  int tab = kTabOnFoot;
};

// The featured card, the fourteen cards of the grid, and the strip at the foot.
inline constexpr int kProjectsFeatured = -1;
inline constexpr int kProjectsFoot = 14;

struct ProjectsState {
  int row = 0;
};

// When the menu last asked for an update check, and how it retries on its own.
struct UpdateChecks {
  double checked_at = 0;
  // The home page's previous frame; a gap means that it was just reached.
  double home_drawn_at = -100;
  int retries = 0;
  double retry_at = -1e9;
  // The update page asked for the restart into the installed version, once a run.
  bool relaunch_asked = false;
  bool relaunch_failed = false;
};

// The update note of the foot and the Update row, formatted again in each frame into the same room.
struct UpdateNoteText {
  std::string text;
  // The Update row's note, in capitals.
  std::string row;
};

// What the what's-new pop-up shows. It is open while the menu's `popups.whats_new` is raised.
struct WhatsNewView {
  std::vector<const ChangelogEntry*> entries;
  // Every version of the changelog instead of the new ones.
  bool all = false;
  // In stage units.
  float scroll = 0;
};

struct QuitQuestion {
  bool open = false;
};

}  // namespace varnok::menu

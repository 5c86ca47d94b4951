// The soldier name page's state, and the rules that it edits the name by. UI thread only.
#pragma once

#include <string>
#include <string_view>

#include "varnok/menu/core/page.h"

namespace varnok::menu {

class GameMenu;

inline constexpr size_t kNameMaxLength = 15;

struct NameStep {
  std::string name_draft;
  // An error; empty shows the hint.
  std::string name_message;
  // The page is step 2 of the setup: a step bar, and no way back.
  bool name_in_setup = false;
  // The on-screen keyboard has the pad's focus.
  bool keys_open = false;
  // The saved name was refused, and a new one is needed before anything else.
  bool rename_forced = false;
  bool caps = false;
  int key_focus = 0;
  Page return_page = Page::kLauncherHome;
  // Saved while the game ran with another; it holds from the next start.
  std::string pending_name;
  // The log has the line about typing on a keyboard. Once a run.
  bool typed_logged = false;
};

// Whether the character may be typed into a name.
bool NameCharacter(char character);
// 3 to 15 of those characters.
bool NameShapeAllowed(std::string_view name);
// Two words of the lists and two digits.
void NameRandom(NameStep& name);
// Checks and stores the draft, and goes on to where the page leads.
void NameSave(GameMenu& menu);

}  // namespace varnok::menu

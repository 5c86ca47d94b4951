// Choosing and saving the soldier name.
#include "varnok/menu/setup/name_step.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "qor/logging/log.h"
#include "varnok/guest/identity.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/on_screen_keyboard.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/online/text_filter/text_filter.h"
#include "varnok/settings/soldier_name.h"

namespace varnok::menu {
namespace {

// A longer word can break the length limit: the longest pair, such as "Pacific" and "Ranger", has
// 7 + 6 letters, and two digits make exactly 15.
constexpr std::array<std::string_view, 16> kFirst{
    "Wake", "Iwo",    "Pacific", "Coral", "Marine", "Raider", "Gunner", "Atoll",
    "Sand", "Jungle", "Corsair", "Zero",  "Ridge",  "Harbor", "Island", "Tide"};
constexpr std::array<std::string_view, 16> kSecond{
    "Fox",   "Hawk", "Wolf",  "Shark", "Viper", "Ranger", "Tiger", "Falcon",
    "Cobra", "Bear", "Eagle", "Lynx",  "Mako",  "Raven",  "Bison", "Orca"};

// The name that the menu makes for a player who never chose one: "Soldier" and four digits.
bool IsMadeUpName(std::string_view name) {
  // Seven letters and four digits make 11. The digits are not looked at; BeginAccount also asks
  // whether the name was ever chosen.
  return name.size() == 11 && name.starts_with("Soldier");
}

}  // namespace

// The cast matters: std::isalnum is undefined for a negative char. The limit of 128 comes first
// and keeps out the bytes of UTF-8 letters, whatever the locale says.
bool NameCharacter(char character) {
  const auto byte = static_cast<unsigned char>(character);
  return byte < 128 && (std::isalnum(byte) || character == '_');
}

// The size counts bytes, which equals the letters seen because only ASCII passes.
bool NameShapeAllowed(std::string_view name) {
  return name.size() >= 3 && name.size() <= kNameMaxLength &&
         std::ranges::all_of(name, NameCharacter);
}

void NameRandom(NameStep& name) {
  std::random_device random("default");
  const std::string_view first = kFirst[random() % 16], second = kSecond[random() % 16];
  // The number runs from 10 to 99, so it has two digits each time: a random 137 gives 10 + 47 =
  // 57.
  name.name_draft = fmt::format("{}{}{}", first, second, 10 + random() % 90);
  name.name_message.clear();
  name.caps = false;
}

// Loads the saved name as the draft. `in_setup` decides where NameSave goes afterwards: to the
// next setup step, or to the page that was open before.
void BeginAccount(GameMenu& menu, bool in_setup) {
  NameStep& name = menu.State<NameStep>();
  name.name_in_setup = in_setup;
  name.name_draft = menu.settings.Get("player_name");
  // A made-up name that the player never chose is not offered as theirs; the field starts empty.
  if (IsMadeUpName(name.name_draft) && !menu.settings.Is("player_name_chosen", "1")) {
    name.name_draft.clear();
  }
  name.key_focus = kFirstFocus;
  name.keys_open = !menu.input.keyboard_last();
  // An empty field starts with a capital; a name being edited goes on in lower case.
  name.caps = name.name_draft.empty();
  name.name_message.clear();
  if (menu.settings.Is("player_name_refused", "1")) {
    name.name_message = "Your soldier name is not allowed. Choose a new one.";
  }
  // Opened again while it already shows, the page would otherwise return to itself.
  if (menu.page != Page::kSoldierName) name.return_page = menu.page;
  menu.page = Page::kSoldierName;
  menu.open = true;
}

// An unfinished setup gives false, since it passes through the name page anyway.
bool RenameRequired(GameMenu& menu) {
  if (!menu.settings.Is("player_name_refused", "1") ||
      !menu.settings.Is("launcher_setup", "done")) {
    return false;
  }
  // Back from the name page, and the saved name, lead home.
  menu.page = Page::kLauncherHome;
  menu.menu_row = 0;
  BeginAccount(menu, /*in_setup=*/false);
  // BeginAccount leaves this flag alone; it holds until NameSave stores an accepted name.
  menu.State<NameStep>().rename_forced = true;
  QOR_LOG_INFO("VN name: the name page for a new name (the saved one was refused)");
  return true;
}

// The view points into the menu's own state, so it holds only until a save changes the name.
std::string_view PendingName(GameMenu& menu) { return menu.State<NameStep>().pending_name; }

// A draft that fails the shape or the word filter leaves only a message: nothing is stored and the
// page stays.
void NameSave(GameMenu& menu) {
  NameStep& name = menu.State<NameStep>();
  const std::string& draft = name.name_draft;
  if (!NameShapeAllowed(draft)) {
    name.name_message = "A name needs 3 to 15 letters, numbers or underscores.";
    return;
  }
  if (!text_filter::NameAllowed(draft)) {
    name.name_message = "That name is not allowed. Choose another one.";
    QOR_LOG_INFO("VN name: a name with profanity was refused on the name page");
    return;
  }
  // Compared before the new values are set, or it would find no change. Keeping a name for the
  // first time counts as a change as well.
  const bool changed =
      !menu.settings.Is("player_name", draft) || !menu.settings.Is("player_name_chosen", "1");
  menu.settings.Set("player_name", draft);
  menu.settings.Set("player_name_chosen", "1");
  menu.settings.Erase("player_name_refused");
  name.rename_forced = false;
  menu.settings.Save();
  QOR_LOG_INFO("VN name: the player chose {}", draft);

  if (!menu.game_menu_seen) {
    // The game has yet to sign in, so it takes the name now.
    SetPlayerIdentity(draft, PlayerId());
    StartNameCheck(draft, PlayerId());
    menu.name_check_at = ImGui::GetTime();
  } else if (changed) {
    // The running game keeps the name it has, so the new one waits here. Saving the same name
    // again leaves this untouched.
    name.pending_name = draft;
  }
  if (name.name_in_setup) {
    // SetupNext goes by the page that shows, which is still the name page here.
    SetupNext(menu);
  } else {
    menu.page = name.return_page;
  }
}

}  // namespace varnok::menu

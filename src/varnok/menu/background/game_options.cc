/*
 * Sends the saved "game." settings to the game, section by section: the options of a section are
 * collected first, then sent, and "applySettings" closes the section.
 */
#include <map>
#include <vector>

#include "qor/logging/log.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {

void SendGameSettings(GameMenu& menu) {
  // The arguments of each option's command, by section.
  std::map<std::string_view, std::vector<std::string>> sections;
  // A name without a dot or an empty value is passed over. The name "a.b" with the value "1" gives
  // section "a" the argument "a,b,1".
  menu.settings.ForEach("game.", [&](std::string_view name, std::string_view value) {
    const size_t dot = name.find('.');
    if (dot == name.npos || value.empty()) return;
    const std::string_view section = name.substr(0, dot);
    sections[section].push_back(fmt::format("{},{},{}", section, name.substr(dot + 1), value));
  });
  for (const auto& [section, options] : sections) {
    for (const std::string& option : options) menu.game->GameCommand("setSetting", option);
    menu.game->GameCommand("applySettings", section);
    QOR_LOG_INFO("VN launcher: sent the game's {} options ({} saved)", section, options.size());
  }
}

}  // namespace varnok::menu

// The settings that only a new start applies.
#include <fmt/ranges.h>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/settings/same_value.h"

namespace varnok::menu {
namespace {

// A plain key that is absent acts as its default.
std::string_view OrDefault(std::string_view key, std::string_view value) {
  if (!value.empty()) return value;
  return key == "vsync" ? "off" : "0";
}

}  // namespace

bool StartChanged(const GameMenu& menu, std::string_view key) {
  const auto start = menu.start_values.find(key);
  if (start == menu.start_values.end()) return false;
  if (std::string_view flag = key; qor::ConsumePrefix(flag, kCvarPrefix)) {
    // The game has yet to start, and takes the flags as they are then.
    return !menu.launcher.mode && !SameValue(menu.Cvar(flag), start->second);
  }
  return !SameValue(OrDefault(key, menu.settings.View(key)), OrDefault(key, start->second));
}

std::vector<std::string_view> ChangedStartKeys(const GameMenu& menu) {
  std::vector<std::string_view> keys;
  for (const auto& [key, value] : menu.start_values) {
    if (StartChanged(menu, key)) keys.push_back(key);
  }
  return keys;
}

void RestartForSettings(GameMenu& menu, std::string_view reason) {
  QOR_LOG_INFO("VN launcher: restarting for the settings taken at the start ({}; {})",
               fmt::join(ChangedStartKeys(menu), ", "), reason);
  menu.Restart();
}

}  // namespace varnok::menu

/*
 * Polls the running name check, then decides whether the game's menu driver may sign in; the
 * background work calls them in that order in every frame, so a check that ends can free `walks`
 * in the same frame.
 */
#include "qor/base/clock.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/core/launcher.h"
#include "varnok/settings/soldier_name.h"

namespace varnok::menu {
namespace {

struct SignIn {
  const bool skips_launcher = SkipsLauncher();
};

}  // namespace

void WatchNameCheck(GameMenu& menu) {
  if (menu.name_check_at <= 0) return;
  const bool overdue = ImGui::GetTime() - menu.name_check_at > qor::ToSeconds(kNameCheckTime);
  if (PollNameCheck(overdue)) menu.name_check_at = 0;
}

void UpdateSignInPermission(GameMenu& menu) {
  const bool held = menu.launcher.holds_game && !menu.launcher.game_started;
  menu.walks = !held && !menu.State<SignIn>().skips_launcher && menu.name_check_at == 0 &&
               menu.settings.Is("player_name_chosen", "1");
}

}  // namespace varnok::menu

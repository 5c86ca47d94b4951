#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {

void SettingsA1Page(Frame& frame) {}
std::optional<int> FindSettingRow(GameMenu& menu, int tab, std::string_view label) { return {}; }
FlagValues TierSettings(int tier) { return {}; }
void ApplyTier(GameMenu& menu, int tier, double ratio, std::string_view note) {}
bool TakeHdImportDone(GameMenu& menu) { return {}; }
void Passing(Reopen& reopen, uint16_t pressed) {}

}  // namespace varnok::menu

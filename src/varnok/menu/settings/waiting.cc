/*
 * Settings functions whose bodies do nothing and leave their arguments alone. Those with a result
 * give back a neutral one: false, an empty optional, string or vector, or a default-made value. A
 * caller therefore finds no row, no changed key and no preset to go back to.
 */
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/bind_value.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {

void SettingsA1Page(Frame& frame) {}
std::optional<int> FindSettingRow(GameMenu& menu, int tab, std::string_view label) { return {}; }
void SettingsBody(Frame&, const kit::Rect&, const kit::Rect&) {}
bool OnPresetRow(GameMenu&) { return {}; }
bool SubPageBack(GameMenu&) { return {}; }
// Not `{}` as in the others: that would be 0, which can also be an index.
int CurrentGraphicsPreset(const GameMenu&) { return -1; }
void ApplyGraphicsPreset(GameMenu&, size_t, std::string_view) {}
std::string PresetToGoBackTo(const GameMenu&) { return {}; }
void PresetBack(GameMenu&) {}
bool StartChanged(const GameMenu&, std::string_view) { return {}; }
std::vector<std::string_view> ChangedStartKeys(const GameMenu&) { return {}; }
void RestartForSettings(GameMenu&, std::string_view) {}
void BeginKeyCapture(GameMenu&, std::string_view, int) {}
void CaptureKeyInto(Frame&) {}
BindSlotNames BindSlots(std::string_view) { return {}; }
void StoreBindSlot(GameMenu&, std::string_view, int, std::string_view) {}
FlagValues TierSettings(int tier) { return {}; }
void ApplyTier(GameMenu& menu, int tier, double ratio, std::string_view note) {}
bool TakeHdImportDone(GameMenu& menu) { return {}; }
void Passing(Reopen& reopen, uint16_t pressed) {}

}  // namespace varnok::menu

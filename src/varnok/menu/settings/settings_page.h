// The settings page, as the frame and the other pages see it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "varnok/settings/presets.h"

namespace varnok::menu {

class GameMenu;
struct Frame;
struct Reopen;

void SettingsA1Page(Frame& frame);
// The index of the tab's row with that label.
std::optional<int> FindSettingRow(GameMenu& menu, int tab, std::string_view label);

// The flags of a GPU tier.
FlagValues TierSettings(int tier);
// Applies them as the detected choice; `note` ends the log line.
void ApplyTier(GameMenu& menu, int tier, double ratio, std::string_view note);

// True once for each HD texture pack that has been imported.
bool TakeHdImportDone(GameMenu& menu);

// Follows the game's own menu by the buttons that are pressed while one of its rows is handed over.
// Any thread, under the menu's `pad_mutex`.
void Passing(Reopen& reopen, uint16_t pressed);

}  // namespace varnok::menu

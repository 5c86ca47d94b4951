/*
 * Picks the builder of a tab's rows, finds a row among them by its label, and moves the menu to a
 * tab. Rows are built afresh on each call, so an index from FindSettingRow holds only while that
 * tab's rows stay the same.
 */
#include "varnok/menu/settings/tabs/tabs.h"

#include <algorithm>

#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {

SettingRows RowsOf(GameMenu& menu, int tab) {
  switch (tab) {
    case kTabDisplay:
      return DisplayRows(menu, ChosenScreen(menu));
    case kTabGraphics:
      return GraphicsRows(menu);
    case kTabAudio:
      return AudioRows(menu);
    case kTabControls:
      if (menu.settings_view.controls_sub_page == kSubPageRemap) return RemapRows(menu);
      if (menu.settings_view.controls_sub_page == kSubPageBindings) return KeyRows(menu);
      return ControlsRows(menu);
    case kTabEnhancements:
      return EnhancementRows(menu);
    default:
      // Also takes a tab number that has no case above.
      return GameplayRows(menu);
  }
}

std::optional<int> FindSettingRow(GameMenu& menu, int tab, std::string_view label) {
  const SettingRows rows = RowsOf(menu, tab);
  const auto found = std::ranges::find(rows, label, &SettingRow::label);
  if (found == rows.end()) return std::nullopt;
  return static_cast<int>(found - rows.begin());
}

void ShowSettingsRows(GameMenu& menu, int tab, ControlsSubPage sub_page) {
  menu.settings_view.tab = tab;
  menu.settings_view.controls_sub_page = sub_page;
  menu.settings_view.scroll = 0;
  // The old scroll and row counted within the rows being left.
  menu.row = 0;
  menu.input.capture_flag.clear();
}

}  // namespace varnok::menu

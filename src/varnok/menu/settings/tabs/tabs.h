// The rows of each tab and sub-page, as the settings are now. Nothing here draws.
#pragma once

#include <array>
#include <string_view>

#include "varnok/menu/core/state.h"
#include "varnok/menu/settings/row.h"
#include "varnok/menu/settings/screen.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {

// Apart from the server browser's tabs of the same name.
namespace settings_page {
inline constexpr std::array<std::string_view, SettingsView::kTabCount> kTabNames{
    "DISPLAY", "GRAPHICS", "AUDIO", "CONTROLS", "GAMEPLAY", "ENHANCEMENTS"};
}  // namespace settings_page

// The rows that open the controls tab's sub-pages.
inline constexpr std::string_view kRemapRowLabel = "Button remapping";
inline constexpr std::string_view kBindingsRowLabel = "Keyboard bindings";

inline bool ShowsGraphics(const SettingsView& view) {
  return view.tab == kTabGraphics && view.controls_sub_page == kNoSubPage;
}

// For the controls tab, those of its open sub-page.
SettingRows RowsOf(GameMenu& menu, int tab);

SettingRows DisplayRows(GameMenu& menu, const Screen& screen);
SettingRows GraphicsRows(GameMenu& menu);
SettingRows AudioRows(GameMenu& menu);
SettingRows ControlsRows(GameMenu& menu);
SettingRows RemapRows(GameMenu& menu);
SettingRows KeyRows(GameMenu& menu);
SettingRows GameplayRows(GameMenu& menu);
SettingRows EnhancementRows(GameMenu& menu);

// Shows the top of that tab or sub-page, and ends a capture.
void ShowSettingsRows(GameMenu& menu, int tab, ControlsSubPage sub_page = kNoSubPage);

// Stages the registered defaults of the graphics tab's flags. Only while the tab stages.
void RestoreGraphicsDefaults(GameMenu& menu);

}  // namespace varnok::menu

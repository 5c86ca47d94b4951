#pragma once

#include <algorithm>
#include <string_view>

#include "tests/support/menu/menu_test.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {

// The real menu on its settings page.
class SettingsTest : public test::MenuTest {
 protected:
  using Key = qor::ui::VirtualKey;

  void Open(int tab, std::string_view settings_text = {}, ControlsSubPage sub_page = kNoSubPage) {
    Create(settings_text);
    Show(Page::kSettings);
    ShowSettingsRows(*menu, tab, sub_page);
    ui.RunFrames();
  }

  SettingRows Rows(int tab) { return RowsOf(*menu, tab); }

  // The first row of that label, in that group when one is given.
  static const SettingRow& Row(const SettingRows& rows, std::string_view label,
                               std::string_view group = {}) {
    const auto found = std::ranges::find_if(rows, [&](const SettingRow& row) {
      return row.label == label && (group.empty() || row.group == group);
    });
    if (found != rows.end()) return *found;
    ADD_FAILURE() << "no row " << label;
    static const SettingRow kNone;
    return kNone;
  }
  // The row's value as the page shows it off the cursor.
  std::string Shown(int tab, std::string_view label, std::string_view group = {}) {
    return Row(Rows(tab), label, group).ValueText();
  }
};

}  // namespace varnok::menu

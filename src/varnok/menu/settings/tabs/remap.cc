/*
 * Keeps the action of each controller button in a setting of its own, and lets the menu show, swap
 * and reset them. ButtonActions reads those settings once into a snapshot, and
 * MoveActionToNextButton works from it, so its own writes do not change what it reads. RemapRows
 * offers the same settings as choices, with a last row that calls ResetRemapping.
 */
#include "varnok/menu/settings/tabs/remap.h"

#include <algorithm>

#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

std::string RemapFlag(const RemappableButton& button) {
  return std::string("vn_remap_").append(button.name);
}

}  // namespace

ButtonActions::ButtonActions(const GameMenu& menu) {
  std::ranges::transform(kButtons, actions_.begin(), [&](const RemappableButton& button) {
    return menu.Cvar(RemapFlag(button));
  });
}

int ButtonActions::ButtonDoing(std::string_view action) const {
  const auto found = std::ranges::find(actions_, action);
  return found == actions_.end() ? -1 : static_cast<int>(found - actions_.begin());
}

void MoveActionToNextButton(GameMenu& menu, std::string_view action) {
  const ButtonActions before(menu);
  const int from = before.ButtonDoing(action);
  // When no button does the action, from is -1 and this gives 0, the first button. The last button
  // wraps round to 0 too.
  const int to = (from + 1) % std::ssize(kButtons);
  menu.SetCvar(RemapFlag(kButtons[to]), action);
  // The snapshot still has the next button's old action, which the line above overwrote in the
  // settings.
  if (from >= 0) menu.SetCvar(RemapFlag(kButtons[from]), before.ActionOf(to));
  QOR_LOG_INFO("VN settings: the controller's {} now does {} ({} does {})",
               kButtonsShown[to].short_name, action,
               from >= 0 ? kButtonsShown[from].short_name : "nothing else",
               from >= 0 ? before.ActionOf(to) : "-");
}

void ResetRemapping(GameMenu& menu) {
  for (const RemappableButton& button : kButtons) menu.SetCvar(RemapFlag(button), button.name);
}

SettingRows RemapRows(GameMenu& menu) {
  static constexpr auto kActions = [] {
    std::array<RowList::Option, kButtons.size() + 1> actions;
    for (size_t i = 0; i < kButtons.size(); ++i) {
      actions[i] = {kButtonsShown[i].name, kButtons[i].name};
    }
    // Fills the one entry past the buttons, so a button can be set to do nothing.
    actions.back() = {"Nothing", "none"};
    return actions;
  }();

  RowList rows(menu);
  rows.Group("Button remapping");
  for (size_t i = 0; i < kButtons.size(); ++i) {
    const std::string_view name = kButtonsShown[i].name;
    rows.Choice(name, fmt::format("What {} does in the game.", name), RemapFlag(kButtons[i]),
                kActions);
  }
  rows.Group("Reset");
  rows.Action("Reset remapping", "Every button back to its own action.", "",
              [&menu] { ResetRemapping(menu); });
  return rows.Take();
}

}  // namespace varnok::menu

/*
 * Draws at most one pop-up in a frame. DrawTopPopup walks a table that pairs flags of the menu's
 * popups with drawing functions, and stops at the first flag that is set. The update question is
 * built here: its answer lowers the flag, and a yes leads on to the update page.
 */
#include "varnok/menu/core/popups.h"

#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/widgets/question.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

std::string UpdateText(std::string_view server_version) {
  const std::string versions =
      server_version.empty()
          ? fmt::format("The servers play a newer version than this game's, {}.", VnVersion())
          : fmt::format("The servers play version {}, and this game is version {}.", server_version,
                        VnVersion());
  return versions + " Update now: it takes a moment, and the game starts again by itself.";
}

void UpdatePopup(Frame& frame) {
  constexpr std::string_view kClose = "Close", kUpdate = "Update now";
  GameMenu& menu = frame.menu;
  const auto answer = Question(frame, "UPDATE NEEDED",
                               UpdateText(menu.update_request.server_version), kClose, kUpdate);
  if (!answer) return;
  // Either answer lowers the flag, so a lower pop-up that is also raised gets its turn in the next
  // frame.
  menu.popups.update = false;
  QOR_LOG_INFO("VN join: the update pop-up answered: {}",
               answer == Answer::kSecond ? kUpdate : kClose);
  if (answer != Answer::kSecond) return;

  menu.update_request.from_popup = true;
  const update::State state = update::Get().state;
  // Only these two states start a new check. In any other the page opens on the state that the
  // update already has.
  if (state == update::State::Failed || state == update::State::Checked) {
    CheckForUpdate(menu, "Update now on the pop-up");
  }
  menu.page = Page::kUpdate;
}

// The order is the precedence: with update and password both raised, the password question waits
// until the update is answered. A flag without a row here would count in Popups::Any() but draw
// nothing.
constexpr std::pair<bool Popups::*, void (*)(Frame&)> kPopups[] = {
    {&Popups::update, UpdatePopup},
    {&Popups::restart, OwnBackendPopup},
    {&Popups::experimental, ExperimentalPopup},
    {&Popups::tick, TickPopup},
    {&Popups::password, PasswordPopup},
    {&Popups::whats_new, WhatsNewPopup},
};

}  // namespace

void DrawTopPopup(Frame& frame) {
  for (const auto& [raised, draw] : kPopups) {
    if (frame.menu.popups.*raised) return draw(frame);
  }
}

}  // namespace varnok::menu

// Pages 16 and 18: on the way into a match and out of it.
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/transit_page.h"

namespace varnok::menu {
namespace {

// A leave that the game does not carry out is given up after this long.
constexpr double kLeaveSeconds = 30;

// When page 18 last showed, so that its time counts from its opening whichever way it came.
struct LeavingWatch {
  int last_frame = -2;
};

void BackFromFailure(GameMenu& menu) {
  JoinState& join = menu.join;
  if (join.in_tutorial) {
    join.in_tutorial = false;
    menu.row = 0;
    menu.page = Page::kHelp;
    return;
  }
  menu.menu_row = kHomeBrowser;
  menu.page = Page::kMainMenu;
}

}  // namespace

void JoiningPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage(menu.join.in_tutorial ? "joining the tutorial" : "joining");
  TransitPage(frame, JoiningTexts(menu, menu.game->MenuDriverStage()));
  if (menu.join.walk_failed && frame.input.b) BackFromFailure(menu);
}

void LeavingPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("leaving");
  LeavingWatch& watch = menu.State<LeavingWatch>();
  const int frame_number = ImGui::GetFrameCount();
  if (watch.last_frame != frame_number - 1) menu.leaving.since = frame.now;
  watch.last_frame = frame_number;

  const DriverStage stage = menu.game->MenuDriverStage();
  TransitPage(frame, LeavingTexts(menu, stage));
  if (stage == kStageMatch && frame.now - menu.leaving.since > kLeaveSeconds) {
    QOR_LOG_INFO("VN pause: the game did not leave the match in {:.0f} s: the menu closes",
                 kLeaveSeconds);
    menu.open = false;
    menu.page = Page::kMainMenu;
  }
}

}  // namespace varnok::menu

// Page 26: the game starts and signs in behind it, until its own menu is up.
#include <cmath>
#include <numbers>

#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

// The sign-in gives up after this long without the game's menu.
constexpr double kStartingPatience = 60;

// What the card says for one frame. `failed` also turns the text red and takes the spinner away.
struct StartingStatus {
  std::string_view text;
  bool failed;
};

StartingStatus StatusOf(DriverStage stage, double waited) {
  // Tested first, so a wait of 61 seconds reads as a failure at whatever stage the game is. The
  // page still asks for the stage in each frame, so a game menu that comes up later is taken all
  // the same.
  if (stage == kStageFailed || waited > kStartingPatience) {
    return {"The servers did not answer. Check your connection, then try again from Home.", true};
  }
  // Relies on the order of the enumerators: stages up to kStageTitle count as starting, later ones
  // as signing in.
  return {stage <= kStageTitle ? "The game is starting." : "Signing in to the servers.", false};
}

void Spinner(Frame& frame, double time) {
  const float s = frame.stage.scale;
  // Four radians a second, a turn in about 1.57 seconds. At time 2 the angle 8 becomes 1.72;
  // wrapping it as a double keeps the float exact after a long run.
  const float from = static_cast<float>(std::fmod(4 * time, 2 * std::numbers::pi));
  // The arc covers 5 of a turn's 6.28 radians. The gap is what makes the turning visible.
  frame.draw->PathArcTo(frame.stage.At(834, 394), 22 * s, from, from + 5, 32);
  frame.draw->PathStroke(kit::kInk, ImDrawFlags_None, 5 * s);
}

void StatusCard(Frame& frame, const StartingStatus& status) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const Rect card = stage.Box(390, 250, 890, 450);
  const kit::Turn lean(frame.draw, card.centre(), -0.4f);
  kit::Paper(frame.draw, card, s, /*uneven_edge=*/true);
  kit::Tape(frame.draw, stage.At(640, 250), 110 * s, 26 * s, -3);
  kit::Heading(frame.draw, 44 * s, stage.At(422, 284), kit::kInk, "GETTING READY", 2 * s);
  // Wraps at 422 + 360 = 782, clear of the spinner, whose ring begins near 812.
  kit::Wrapped(frame.draw, kit::GetFonts()->plain, 20 * s, stage.At(422, 346),
               status.failed ? kit::kInkRed : kit::kInkBody, status.text, 360 * s);
  if (!status.failed) Spinner(frame, frame.now);
}

}  // namespace

void StartingPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("starting");
  // Needs menu.game to be set: it is used without a test.
  const DriverStage stage = menu.game->MenuDriverStage();
  // Before any drawing, so that this page is not shown once more over the game's menu.
  if (stage == kStageMainMenu) {
    menu.page = Page::kMainMenu;
    menu.row = 0;
    return;
  }
  const Stage& layout = frame.stage;
  MenuBackdrop(frame);
  kit::Brand(frame.draw, layout.At(40, 28), layout.scale);
  // The wait counts from starting_since, which has to be set before the page opens.
  const StartingStatus status = StatusOf(stage, frame.now - menu.launcher.starting_since);
  Prompts(frame, layout.At(390, 648), {{kit::Button::B, "Back"}}, 18);
  StatusCard(frame, status);
  if (kit::WatermarkOn()) {
    kit::Stamp(frame.draw, layout.At(1112, 665), layout.scale, -6, 1, /*filled=*/false);
  }
  // Only leaves the page; nothing here stops the game from starting.
  if (frame.input.b) menu.page = Page::kLauncherHome;
}

}  // namespace varnok::menu

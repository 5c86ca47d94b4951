// Page 7: the field manual, with the game's tutorial, the controls and the credits.
#include <fmt/format.h>

#include <array>

#include "qor/logging/log.h"
#include "varnok/menu/core/game_items.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/online/comms/comms.h"

namespace varnok::menu {
namespace {

// The title and the note stand in the list; the button and the longer text about the entry stand
// in the panel beside it, which repeats the title.
struct HelpEntryText {
  std::string_view title;
  std::string_view note;
  std::string_view button;
  std::string_view about;
};

// Indexed by the entry numbers that Choose switches on, so the order must follow kHelpTutorial,
// kHelpControls and kHelpCredits.
constexpr std::array<HelpEntryText, kHelpEntryCount> kEntries{{
    {"TUTORIAL", "THE GAME'S TRAINING GROUND", "START THE TUTORIAL",
     "The game's own tutorial: its training ground on Wake Island, played offline at your own "
     "pace. Before the game runs it starts the game first, then the tutorial."},
    {"CONTROLS", "EVERY BUTTON, EVERY SEAT", "SHOW THE CONTROLS",
     "What every button does, as the game sets it out: on foot, in vehicles and boats, and in "
     "planes, in your own button style."},
    {"CREDITS", "WHO MADE IT", "ROLL THE CREDITS",
     "Who made Varnok Ostrel, the original game's makers, and the parts it is built with."},
}};

constexpr float kListTop = 167;
// Three rows of 43 units from 167 end at 296, the bottom that EntryList gives its panel. Another
// entry or another height needs that number changed too.
constexpr float kRowHeight = 43;

void Title(Frame& frame) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 10.5f * s, stage.At(48, 91), kit::kKhaki,
              "FIELD MANUAL · THE TUTORIAL, THE CONTROLS, THE CREDITS", 2 * s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 40 * s, stage.At(48, 105), kit::kCream,
                "HELP");
}

void DrawEntryRow(Frame& frame, const Rect& box, int entry, bool selected) {
  ImDrawList* draw = frame.draw;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = frame.stage.scale;
  if (selected) {
    // The paper goes down first, since later shapes cover earlier ones. The texts of a selected
    // row then turn from light colours to ink, to be readable on it.
    kit::PaperArt(draw, box);
    kit::Fill(draw, {box.min, {box.min.x + 5 * s, box.max.y}}, kit::kStampRed);
  }
  kit::Fill(draw, {{box.min.x, box.max.y - s}, box.max}, 0x14d3eaf1);
  const ImU32 faint = selected ? kit::kInkFaint : kit::kKhaki;
  kit::Spaced(draw, fonts.caption, 10 * s, box.min + frame.stage.By(24, 16.5f), faint,
              fmt::format("{:02d}", entry + 1), 1.5f * s);
  kit::GameText(draw, kit::GameFont::HeadlineMedium, 19 * s, box.min + frame.stage.By(52, 12),
                selected ? kit::kInk : kit::kLinen, kEntries[entry].title);
  // A selected row ends with what RowKey draws, in place of the note.
  if (selected) {
    RowKey(frame, box);
    return;
  }
  const std::string_view note = kEntries[entry].note;
  // The width is measured first so that the note can be set from the right: it ends 18 units
  // before the edge of the row, however long it is.
  const float width = kit::SpacedWidth(fonts.caption, 9.5f * s, note, 1.5f * s);
  kit::Spaced(draw, fonts.caption, 9.5f * s, {box.max.x - 18 * s - width, box.min.y + 16.5f * s},
              kit::kKhaki, note, 1.5f * s);
}

// Gives the entry that was clicked, if any.
std::optional<int> EntryList(Frame& frame, int& row) {
  const Stage& stage = frame.stage;
  const Rect panel = stage.Box(48, kListTop, 400, 296);
  kit::Fill(frame.draw, panel, 0xcc0b0f0d);
  kit::Outline(frame.draw, panel, 0x1ed3eaf1);
  std::optional<int> clicked;
  for (int i = 0; i < kHelpEntryCount; ++i) {
    const float top = kListTop + kRowHeight * i;
    const Rect box = stage.Box(48, top, 400, top + kRowHeight);
    // Pointing only selects; a click is needed to choose. The row is the caller's, so the detail
    // panel drawn afterwards already shows the entry pointed at.
    if (frame.PointsAt(box)) row = i;
    if (box.Clicked()) clicked = i;
    DrawEntryRow(frame, box, i, i == row);
  }
  return clicked;
}

// True when its button was clicked.
bool DetailPanel(Frame& frame, int entry) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const HelpEntryText& text = kEntries[entry];
  const Rect panel = stage.Box(427, 167, 1232, 400);
  kit::PaperArt(draw, panel);
  kit::Spaced(draw, fonts.caption, 10 * s, stage.At(451, 189), kit::kInkFaint,
              fmt::format("FIELD MANUAL · {}", text.title), 2 * s);
  kit::GameText(draw, kit::GameFont::HeadlineLarge, 28 * s, stage.At(451, 207), kit::kInk,
                text.title);
  kit::Wrapped(draw, fonts.plain, 14.25f * s, stage.At(451, 253), kit::kInk, text.about, 587 * s);
  const bool clicked =
      GreenButton(frame, stage.Box(451, 336, 681, 376), kit::Button::A, text.button);
  // The picture is clipped to the panel, so no part of it can show outside. The pop below must
  // stay paired with this push, or later drawing would be clipped as well.
  draw->PushClipRect(panel.min, panel.max, true);
  kit::ArtAt(draw, "corsair", panel.max - stage.By(160, 70), 64 * s);
  draw->PopClipRect();
  return clicked;
}

// Fills in the join as if the tutorial were a server and opens the joining page. It leaves
// waits_for_game and tutorial_pending alone, so each caller sets waits_for_game itself, and a
// caller that cannot start the tutorial yet sets tutorial_pending as well.
void ShowTutorialJoin(GameMenu& menu) {
  JoinState& join = menu.join;
  join.in_tutorial = true;
  join.name = "The game's tutorial";
  join.map = "Wake Island";
  join.joined_gid.clear();
  comms::NoteJoined("");
  menu.SetJoinedServerNight();
  join.walk_failed = false;
  menu.page = Page::kJoining;
}

// A match is left first, and the tutorial follows once the game is back at its main menu.
void LeaveForTheTutorial(GameMenu& menu, DriverStage stage) {
  QOR_LOG_INFO(
      "VN help: the tutorial picked in a match: the game leaves it, the tutorial follows at its "
      "main menu");
  // This mark is what carries the request over: StartTutorial is not called on this path, because
  // the game is not at its main menu yet.
  menu.join.tutorial_pending = true;
  ShowTutorialJoin(menu);
  menu.join.waits_for_game = false;
  // In kStageLeaving the game is already on its way out of the match, so it is not asked a second
  // time.
  if (stage == kStageMatch) menu.game->LeaveMatch();
}

// The game starts its tutorial from its main menu only. Before the game has reached its menus the
// tutorial waits for them, and the game is started only when the launcher still holds it back.
void StartTheTutorial(GameMenu& menu) {
  // Kept in a constant because StartGameFromLauncher leaves launcher mode. An empty start_game
  // counts as false, and then only the stage decides.
  const bool before_game = menu.launcher.mode && menu.launcher.start_game;
  const DriverStage stage = menu.game->MenuDriverStage();
  // The comparison relies on the order of the DriverStage values: those below kStageMainMenu are
  // taken as the game not having reached its menus.
  if (before_game || stage < kStageMainMenu) {
    QOR_LOG_INFO(
        "VN help: the tutorial picked before the game ran: the game starts, the tutorial follows "
        "its sign in");
    menu.join.tutorial_pending = true;
    ShowTutorialJoin(menu);
    menu.join.waits_for_game = true;
    if (before_game) StartGameFromLauncher(menu);
    return;
  }
  // The stage is at least the main menu here. Only a match, or the leaving of one, needs the
  // detour; any other stage starts the tutorial directly.
  if (stage == kStageMatch || stage == kStageLeaving) return LeaveForTheTutorial(menu, stage);
  QOR_LOG_INFO("VN help: the tutorial (the game's startTutorial)");
  ShowTutorialJoin(menu);
  menu.join.waits_for_game = false;
  menu.game->StartTutorial();
}

void Choose(GameMenu& menu, int entry) {
  // A click can choose an entry other than the one selected, so the row is stored here too.
  menu.State<HelpState>().row = entry;
  QOR_LOG_INFO("VN help: {}", kEntries[entry].title);
  switch (entry) {
    case kHelpControls:
      return OpenControls(menu, /*from_pause=*/false);
    case kHelpCredits:
      menu.page = Page::kCredits;
      return;
    // The tutorial, and any number that has no case of its own.
    default:
      return StartTheTutorial(menu);
  }
}

}  // namespace

// For entering help afresh. The controls and credits pages do not return through this, since it
// would move the selection back to the tutorial.
void OpenHelp(GameMenu& menu) {
  menu.State<HelpState>().row = kHelpTutorial;
  menu.page = Page::kHelp;
}

void HelpPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Input& input = frame.input;
  int& row = menu.State<HelpState>().row;
  menu.NotePage("help");
  MenuBackdrop(frame);
  const bool name_clicked = MenuChrome(frame);
  Title(frame);
  Prompts(frame, frame.stage.At(48, 662), {{kit::Button::A, "SELECT"}, {kit::Button::B, "BACK"}},
          15);
  MenuFoot(frame, /*stamp=*/true, /*content_bottom=*/400);

  // Both directions wrap around: with three entries, up from 0 gives (0 + 3 - 1) % 3 = 2, and down
  // from 2 gives 0.
  if (input.up) row = (row + kHelpEntryCount - 1) % kHelpEntryCount;
  if (input.down) row = (row + 1) % kHelpEntryCount;
  // The row is shared state that other pages set too, and it indexes kEntries below, so it is
  // brought into range before use.
  row = std::clamp(row, 0, kHelpEntryCount - 1);
  std::optional<int> chosen = EntryList(frame, row);
  const bool button = DetailPanel(frame, row);
  // The button and A choose the selected row, and override a click on the list in the same frame.
  if (button || input.a) chosen = row;

  // One action at most is taken in a frame: an entry comes before the account page, and that
  // before going back.
  if (chosen) return Choose(menu, *chosen);
  if (name_clicked || input.view) return BeginAccount(menu, /*in_setup=*/false);
  if (input.b) {
    // The home page and the main menu count their rows separately, so both are set to HELP;
    // whichever of them shows has the right row selected.
    menu.menu_row = kHomeHelp;
    menu.row = MainRowOf("HELP");
    // The home page turns into the main menu by itself once the game's own menu is up.
    menu.page = Page::kLauncherHome;
  }
}

}  // namespace varnok::menu

// Pages 13 and 23: the menu's main list before and during the game, with its cards.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_cards.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/home/home_ticks.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/web/projects_art.h"

namespace varnok::menu {
namespace {

struct MenuRow {
  std::string_view text;
  bool small = false;
};

// The index is the row's identity: RunRow, RowNote and RowSpans use the kHome constants for the
// same positions. Moving a row here without its constant would make it run another row's action.
constexpr std::array<MenuRow, kHomeRowCount> kMenuRows{{
    {"QUICK PLAY"},
    {"SERVER BROWSER"},
    {"CUSTOM MATCH"},
    {"UNLOCKABLES"},
    {"STATS & AWARDS"},
    {"LEADERBOARDS"},
    {"ACHIEVEMENTS"},
    {"SETTINGS"},
    {"HELP"},
    {"UPDATE", true},
    {"REPORT AN ISSUE", true},
    {"MORE FROM ZARN STUDIOS", true},
    {"QUIT", true},
}};

constexpr float kRowHeight = 41;
constexpr float kSmallRowHeight = 32;
constexpr float kGroupGap = 12;
// The right-hand note's letters, and the least room between it and the row's title.
constexpr float kNoteSize = 9.5f, kNoteSpacing = 1.5f, kSmallestNoteSize = 7.5f, kNoteGap = 10;

// The row's rectangle in stage units.
struct RowSpan {
  float top;
  float height;
};

// Stacks the rows downwards from y 93, with a gap before Update and before Quit. The nine large
// rows end at 93 + 9 * 41 = 462, Update starts at 474, Quit at 582, and the list ends at 614,
// inside the panel that RowsPanel draws down to 620. A further row needs a taller panel.
std::array<RowSpan, kHomeRowCount> RowSpans() {
  std::array<RowSpan, kHomeRowCount> spans{};
  float y = 93;
  for (int i = 0; i < kHomeRowCount; ++i) {
    if (i == kHomeUpdate || i == kHomeQuit) y += kGroupGap;
    spans[i] = {y, kMenuRows[i].small ? kSmallRowHeight : kRowHeight};
    y += spans[i].height;
  }
  return spans;
}

// The Update row's note in capitals, into the room that the previous frame's left.
std::string_view UpdateRowNote(GameMenu& menu) {
  const std::string_view note = UpdateNote(menu);
  std::string& row = menu.State<UpdateNoteText>().row;
  row.assign(note);
  for (char& c : row) c = qor::ToUpper(c);
  return row;
}

// An empty result means that the row has no note, and DrawRow then stops after the title. The
// Update row's view lasts until the note is next formatted.
std::string_view RowNote(GameMenu& menu, int row) {
  switch (row) {
    case kHomeUnlockables:
      return "COMING SOON";
    case kHomeHelp:
      return "TUTORIAL, CONTROLS, CREDITS";
    case kHomeUpdate:
      return UpdateRowNote(menu);
    default:
      return {};
  }
}

// The selected row lies on paper and the others on the dark panel, so each text colour comes in
// two versions.
ImU32 NumberColour(bool selected) { return selected ? kit::kInkFaint : kit::kKhaki; }

ImU32 NoteColour(int row, bool selected) {
  if (row == kHomeUpdate) return selected ? 0xff226b3d : kit::kGreenBright;
  return NumberColour(selected);
}

ImU32 TitleColour(int row, bool selected) {
  if (selected) return kit::kInk;
  return row == kHomeUnlockables ? kit::kKhaki : kit::kLinen;
}

// A note, such as a failed update's cause, that is wider than the room between the row's title and
// its right end shrinks with its spacing, down to a size that still reads, and is cut at the room's
// left edge beyond that.
void DrawNote(ImDrawList* draw, const Rect& room, float s, ImU32 colour, std::string_view note) {
  ImFont* font = kit::GetFonts()->caption;
  const float full = kit::SpacedWidth(font, kNoteSize * s, note, kNoteSpacing * s);
  // A note 120 wide in a room of 108 shrinks to 0.9 of its size. The factor stops at 7.5 / 9.5,
  // about 0.79, so one of 200 in a room of 100 stays about 158 wide and loses its beginning to the
  // clip.
  const float shrink =
      full > room.width() ? std::max(kSmallestNoteSize / kNoteSize, room.width() / full) : 1;
  const float size = kNoteSize * shrink * s, spacing = kNoteSpacing * shrink * s;
  // Measured again at the final size, because the note is set against the right edge and its start
  // follows from its true width.
  const float width = kit::SpacedWidth(font, size, note, spacing);
  draw->PushClipRect(room.min, room.max, true);
  kit::Spaced(draw, font, size, {room.max.x - width, room.centre().y - 5 * s}, colour, note,
              spacing);
  draw->PopClipRect();
}

void DrawRow(Frame& frame, const Rect& box, int row, bool selected) {
  GameMenu& menu = frame.menu;
  ImDrawList* draw = frame.draw;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = frame.stage.scale, centre = box.centre().y;
  if (selected) {
    kit::PaperArt(draw, box);
    kit::Fill(draw, {box.min, {box.min.x + 5 * s, box.max.y}}, kit::kStampRed);
  }
  kit::Fill(draw, {{box.min.x, box.max.y - s}, box.max}, 0x14d3eaf1);
  kit::Spaced(draw, fonts.caption, 10 * s, {box.min.x + 24 * s, centre - 5 * s},
              NumberColour(selected), fmt::format("{:02d}", row + 1), 1.5f * s);
  const float size = (kMenuRows[row].small ? 13 : 19) * s;
  const float title_left = box.min.x + 52 * s;
  // The title's drawn width decides where the note's room begins, so the title has to be drawn
  // first.
  const float title_end =
      title_left + kit::GameText(draw, kit::GameFont::HeadlineMedium, size,
                                 {title_left, centre - size / 2}, TitleColour(row, selected),
                                 kMenuRows[row].text);

  float note_end = box.max.x - 18 * s;
  if (selected) {
    // The selected row also shows its key at the right end, and the note must stop short of it.
    note_end = RowKey(frame, box) - 8 * s;
  }
  const std::string_view note = (selected && row == kHomeHelp) ? "" : RowNote(menu, row);
  if (note.empty()) return;
  DrawNote(draw, {{title_end + kNoteGap * s, box.min.y}, {note_end, box.max.y}}, s,
           NoteColour(row, selected), note);
}

// Gives the row that was clicked, if any.
std::optional<int> RowsPanel(Frame& frame, bool held) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  // While a dialog is up the rows are still drawn, but keys, pointer and clicks leave the
  // selection alone.
  if (!held) {
    // Adding the count less one steps back without going below zero: from row 0 of 13, (0 + 12) %
    // 13 gives 12, so the list wraps to its end.
    if (frame.input.up) menu.menu_row = (menu.menu_row + kHomeRowCount - 1) % kHomeRowCount;
    if (frame.input.down) menu.menu_row = (menu.menu_row + 1) % kHomeRowCount;
  }
  // The row is kept on the menu, where other code can set it, and later indexes kMenuRows;
  // whatever it holds is brought into range here.
  menu.menu_row = std::clamp(menu.menu_row, 0, kHomeRowCount - 1);
  const Rect panel = stage.Box(48, 93, 400, 620);
  kit::Fill(frame.draw, panel, 0xcc0b0f0d);
  kit::Outline(frame.draw, panel, 0x1ed3eaf1);

  std::optional<int> clicked;
  const auto spans = RowSpans();
  std::array<Rect, kHomeRowCount> boxes;
  for (int i = 0; i < kHomeRowCount; ++i) {
    boxes[i] = stage.Box(48, spans[i].top, 400, spans[i].top + spans[i].height);
    // Read after the keys, so the pointer wins when both choose a row in the same frame.
    if (!held && frame.PointsAt(boxes[i])) menu.menu_row = i;
    if (!held && boxes[i].Clicked()) clicked = i;
  }
  // Drawn once the pointer has chosen, so that no row above it still shows the earlier choice.
  for (int i = 0; i < kHomeRowCount; ++i) DrawRow(frame, boxes[i], i, i == menu.menu_row);
  return clicked;
}

// Both marks of where the settings were opened from are written each time, as they would otherwise
// keep the values of an earlier visit.
void OpenSettingsFromHome(GameMenu& menu, bool from_launcher_home) {
  ShowSettingsRows(menu, kTabDisplay);
  menu.from_pause.settings = false;
  menu.settings_view.from_launcher = from_launcher_home;
  menu.page = Page::kSettings;
}

// Needs a row within kMenuRows, which it indexes for the log. Storing the row first also moves the
// selection when the Quick Play card, not the list, asked for it. A row without a case, such as
// Unlockables, is only selected and logged.
void RunRow(GameMenu& menu, int row, bool launcher_home) {
  menu.menu_row = row;
  QOR_LOG_INFO("VN menu: {}", kMenuRows[row].text);
  switch (row) {
    case kHomeQuickPlay:
      return QuickPlay(menu);
    case kHomeBrowser:
      return OpenBrowser(menu);
    case kHomeCustomMatch:
      return OpenPrivateMatch(menu);
    case kHomeStats:
      menu.page = Page::kStats;
      return;
    case kHomeLeaderboards:
      return OpenLeaderboards(menu, /*from_pause=*/false);
    case kHomeAchievements:
      return OpenAchievements(menu, /*from_pause=*/false);
    case kHomeSettings:
      return OpenSettingsFromHome(menu, launcher_home);
    case kHomeHelp:
      return OpenHelp(menu);
    case kHomeUpdate:
      return UpdateNow(menu);
    case kHomeReport:
      menu.page = Page::kReport;
      return;
    case kHomeProjects:
      return OpenProjects(menu);
    case kHomeQuit:
      // Only raises the question. Act looks for it before it runs a row, so AskQuit first draws it
      // in the next frame.
      menu.State<QuitQuestion>().open = true;
      menu.question_focus = 0;
      return;
    default:
      return;
  }
}

void AskQuit(Frame& frame) {
  GameMenu& menu = frame.menu;
  const auto answer = Question(frame, "QUIT THE GAME?",
                               "Varnok Ostrel closes. Your settings are saved.", "Cancel", "Quit");
  // No answer yet: the question stays open and is drawn again in the next frame.
  if (!answer) return;
  menu.State<QuitQuestion>().open = false;
  const bool quit = answer == Answer::kSecond;
  QOR_LOG_INFO("VN menu: quit {}", quit ? "chosen" : "cancelled");
  // Without a quit callback the question just closes.
  if (quit && menu.shell.quit) menu.shell.quit();
}

void Foot(Frame& frame) {
  static const std::vector<Cue> kCues{{kit::Button::A, "SELECT"}, {kit::Button::B, "QUIT"}};
  Prompts(frame, frame.stage.At(48, 662), kCues, 15);
  MenuFoot(frame, /*stamp=*/true, /*content_bottom=*/643);
}

struct Chosen {
  std::optional<int> row;
  bool name_plate = false;
  CardClicks cards;
};

// Draws the dialogs and then acts on the frame's input. It runs after the page is drawn, so the
// dialogs lie on top, and an open one ends the call before the page's own buttons are looked at.
// After those, the account comes first, and B returns before A, so pressing both never runs a row.
// The community link and the Steam dialog do not return, so a row can still run in the same frame.
void Act(Frame& frame, Chosen chosen, bool launcher_home) {
  GameMenu& menu = frame.menu;
  const Input& input = frame.input;
  CheckSteamOnce(menu);
  if (SteamDialog(frame)) return;
  if (menu.State<QuitQuestion>().open) return AskQuit(frame);
  if (chosen.name_plate || input.view) return BeginAccount(menu, /*in_setup=*/false);
  // The key counts only while the community card has a button to show; a click on the card needs
  // no such test.
  if ((input.x && CommunityButton()) || chosen.cards.community) OpenUrl(Maker().community_link);
  if (input.y || chosen.cards.steam) OpenSteamDialog(menu);
  if (input.b) {
    // The rows take no clicks while the question is up, so a player's log says why.
    QOR_LOG_INFO("VN menu: quit asked by B or Esc");
    menu.State<QuitQuestion>().open = true;
    menu.question_focus = 0;
    return;
  }
  // The selected row replaces one that was clicked in the same frame.
  if (input.a) chosen.row = menu.menu_row;
  if (chosen.row) RunRow(menu, *chosen.row, launcher_home);
}

std::vector<projects::Repo> ProjectRepos() {
  const MakerConfig& maker = Maker();
  std::vector<projects::Repo> repos;
  // A link that lacks its account or its repository is left out, so the result can be shorter than
  // the list of cards.
  const auto add = [&](const ProjectLink& link) {
    if (!link.account.empty() && !link.repository.empty()) {
      repos.push_back({std::string(link.account), std::string(link.repository)});
    }
  };
  add(maker.featured.link);
  for (const ProjectCard& card : maker.projects) add(card.link);
  return repos;
}

}  // namespace

void MenuPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  // Even outside launcher mode the page counts as the launcher's home until the game is past its
  // sign-in stage.
  const bool launcher_home = menu.launcher.mode || menu.game->MenuDriverStage() <= kStageSignIn;
  menu.page = launcher_home ? Page::kLauncherHome : Page::kMainMenu;
  menu.NotePage(launcher_home ? "home" : "main menu");
  UpdateChecks& checks = menu.State<UpdateChecks>();
  // Taken before the time is overwritten. The starting value of -100 makes the first frame look
  // like a long absence, so it counts as reaching the page.
  const double gap = frame.now - checks.home_drawn_at;
  checks.home_drawn_at = frame.now;

  UpdateOnMenu(menu, frame.now, gap);
  // Must follow the setting of menu.page above, which it reads and may change to the update page.
  // The rest of this frame still draws the home page.
  ReadyUpdateJump(menu);
  WhatsNewTick(menu);
  OwnBackendTick(menu, frame.now);
  // Only the first call of the process starts the fetch.
  static const bool art_started = (projects::StartArt(CacheDir(), ProjectRepos()), true);
  (void)art_started;

  MenuBackdrop(frame);
  const StatusLine& status = OnlineStatus(menu);
  Chosen chosen;
  chosen.name_plate = MenuChrome(frame, status, /*brand=*/true);
  // Read before the rows are handled, so a dialog that Act opens holds them from the next frame
  // on. The cards are not told: a Quick Play click under the quit question is dropped because Act
  // returns first.
  const bool held = menu.State<QuitQuestion>().open || SteamDialogBusy(menu);
  chosen.row = RowsPanel(frame, held);
  chosen.cards = DrawHomeCards(frame, status.online);
  // Turned into the row's choice, so the card and the row take the same path through RunRow.
  if (chosen.cards.quick_play) chosen.row = kHomeQuickPlay;
  Foot(frame);
  Act(frame, chosen, launcher_home);
}

// With a list at hand it joins at once or says that nothing has room. Otherwise it leaves a
// request in menu.quick_join, good for 8 seconds, and asks for the list.
void QuickPlay(GameMenu& menu) {
  QOR_LOG_INFO("VN menu: Quick Play");
  ServerList& list = menu.server_list;
  const uint64_t round = list.list_requests();
  if (round > 0 && !list.servers()->empty()) {
    if (!QuickJoin(menu)) {
      menu.ShowNotice(
          "No server has room right now. Try again in a moment, or open the server browser.");
    }
    return;
  }
  menu.quick_join = {.until = ImGui::GetTime() + 8, .round = round};
  // The pings go on for 12 seconds and so outlast the 8 seconds of the request.
  list.PingUntil(qor::Clock::now() + std::chrono::seconds(12));
  list.Refresh();
  menu.ShowNotice("Looking for a server...");
}

void StartGameFromLauncher(GameMenu& menu) {
  LauncherState& launcher = menu.launcher;
  launcher.mode = false;
  launcher.game_start_asked = true;
  launcher.game_started = true;
  menu.NoteStartValues();
  // Unprepared shaders do not hold up the start; they are only noted in the log.
  if (!ShadersPreparedForPlay(menu)) {
    QOR_LOG_WARN(
        "VN shaders: not prepared for v{} at a join: made behind the Joining page, prepared at "
        "the next start",
        VnVersion());
  }
  launcher.shaders_behind_join = true;
  // The callback is taken out of the launcher before it runs, so a second call starts nothing. It
  // runs last, when all the launcher's marks are already set.
  if (auto start = std::exchange(launcher.start_game, {})) start();
}

}  // namespace varnok::menu

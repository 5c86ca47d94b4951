// The file browser's sheet: the places, the folder line, the rows, and the keys that move in them.
#include <fmt/format.h>

#include <algorithm>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/file_browser.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

constexpr float kRowHeight = 30;
constexpr float kListTop = 274, kListBottom = 580;
constexpr ImU32 kChipHovered = 0xffb8d3dc;

// What the sheet's parts took as clicks.
struct Clicks {
  // An index into the places drawn this frame.
  std::optional<int> place;
  // An index into the folder's entries, not into the rows on screen.
  std::optional<int> row;
};

// What the help calls the button: the key's caption in the keyboard's style, else the face
// button's name on that controller.
std::string_view ButtonName(kit::Style style, kit::Button button) {
  // On a controller, any button other than A gets X's name, so call this for those two only.
  switch (style) {
    case kit::Style::Keyboard:
      return KeyCaption(button);
    case kit::Style::PlayStation3:
    case kit::Style::PlayStation5:
      return button == kit::Button::A ? "Cross" : "Square";
    default:
      return button == kit::Button::A ? "A" : "X";
  }
}

void Sheet(Frame& frame) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  kit::Paper(frame.draw, stage.Box(100, 64, 1180, 636), s, /*uneven_edge=*/true);
  kit::Spaced(frame.draw, fonts.caption, 15 * s, stage.At(136, 90), kit::kInkSoft,
              "FIRST TIME SETUP · YOUR GAME FILES", 2 * s);
  kit::Heading(frame.draw, 40 * s, stage.At(136, 112), kit::kInk, "CHOOSE YOUR GAME FILES", 2 * s,
               1008 * s);
  // The help follows the prompt style, so it names the same buttons as the prompts do.
  kit::Wrapped(frame.draw, fonts.plain, 17 * s, stage.At(136, 162), kit::kInkBody,
               BrowseHelp(PromptStyle(frame.menu)), 1008 * s);
}

std::optional<int> PlaceChips(Frame& frame, const FileBrowser& browser,
                              const std::vector<Place>& places) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  ImFont* font = kit::GetFonts()->bold;
  std::optional<int> clicked;
  ImVec2 at = stage.At(136, 208);
  for (int i = 0; i < static_cast<int>(places.size()); ++i) {
    const std::string label = qor::ToUpper(places[i].label);
    // The 26 units are the 13 on the left, where the label is drawn, and the same on the right.
    const Rect chip = Rect::Sized(at, {kit::TextWidth(font, 16 * s, label) + 26 * s, 30 * s});
    // Compares the folder that is listed, not browse_place, so no chip is lit once the player goes
    // into a folder below a place.
    const bool current = places[i].path == browser.browse_folder;
    kit::Fill(frame.draw, chip,
              current          ? kit::kGreen
              : chip.Hovered() ? kChipHovered
                               : kit::kPaperDark);
    kit::Outline(frame.draw, chip, kit::kPaperEdge, 1.5f * s);
    kit::Text(frame.draw, font, 16 * s, chip.min + stage.By(13, 6),
              current ? kit::kWhite : kit::kInk, label);
    if (chip.Clicked()) clicked = i;
    at.x = chip.max.x + 8 * s;
  }
  return clicked;
}

void FolderLine(Frame& frame, const FileBrowser& browser) {
  const float s = frame.stage.scale;
  ImFont* font = kit::GetFonts()->caption;
  std::string line = browser.browse_folder.string();
  // Cuts from the left, because the end of the path tells the most. Each round drops four
  // characters and puts three dots back, one shorter in all: "/home/sam" becomes "...e/sam", then
  // ".../sam". The size test ends the loop with one character left after the dots.
  while (line.size() >= 5 && kit::TextWidth(font, 16 * s, line) > 1008 * s) {
    line = "..." + line.substr(4);
  }
  kit::Text(frame.draw, font, 16 * s, frame.stage.At(136, 248), kit::kInk, line);
}

// The list is 580 - 274 = 306 units high and a row 30, so 10 whole rows fit. At least one is
// given, so the scrolling always has a window to work with.
int VisibleRows() { return std::max(1, static_cast<int>((kListBottom - kListTop) / kRowHeight)); }

// Changes the selection and then the scroll, so it has to run before Rows, which draws from
// browse_top.
void MoveSelection(Frame& frame, FileBrowser& browser, const Input& input, const Rect& list) {
  const int n = static_cast<int>(browser.browse_entries.size());
  int& row = browser.browse_row;
  if (n > 0 && frame.io.MouseWheel != 0 && list.Hovered()) {
    // One notch is three rows, and turning the wheel up lowers the index. The wheel stops at the
    // ends, while up and down wrap round.
    row = std::clamp(row - static_cast<int>(3 * frame.io.MouseWheel), 0, n - 1);
  }
  // Adding n - 1 steps back without going below zero: in five rows, row 0 goes to (0 + 4) % 5 = 4.
  // The n > 0 test also keeps the remainder from dividing by zero.
  if (n > 0 && input.up) row = (row + n - 1) % n;
  if (n > 0 && input.down) row = (row + 1) % n;
  // Brings the row back into a listing that is now shorter. In an empty one it becomes 0, which is
  // no entry, so users of the row still have to check.
  row = std::clamp(row, 0, std::max(n, 1) - 1);
  const int visible = VisibleRows();
  if (row < browser.browse_top) browser.browse_top = row;
  // Scrolls just far enough to show the row at the bottom: with 10 visible, row 12 makes the top 3
  // and shows rows 3 to 12.
  if (row >= browser.browse_top + visible) browser.browse_top = row - visible + 1;
}

// The outline is 18 by 16 units with the raised part on the right. PathStroke closes the shape and
// empties the path for the next icon.
void FolderIcon(ImDrawList* draw, ImVec2 at, float s, ImU32 colour) {
  const float t = 1.8f * s;
  draw->PathLineTo(at + ImVec2(0, 3 * s));
  draw->PathLineTo(at + ImVec2(6 * s, 3 * s));
  draw->PathLineTo(at + ImVec2(8 * s, 0));
  draw->PathLineTo(at + ImVec2(18 * s, 0));
  draw->PathLineTo(at + ImVec2(18 * s, 16 * s));
  draw->PathLineTo(at + ImVec2(0, 16 * s));
  draw->PathStroke(colour, ImDrawFlags_Closed, t);
  draw->AddLine(at + ImVec2(0, 6 * s), at + ImVec2(18 * s, 6 * s), colour, t);
}

void FileIcon(ImDrawList* draw, ImVec2 at, float s, ImU32 colour) {
  const float t = 1.8f * s;
  draw->PathLineTo(at + ImVec2(2 * s, 0));
  draw->PathLineTo(at + ImVec2(11 * s, 0));
  draw->PathLineTo(at + ImVec2(16 * s, 5 * s));
  draw->PathLineTo(at + ImVec2(16 * s, 17 * s));
  draw->PathLineTo(at + ImVec2(2 * s, 17 * s));
  draw->PathStroke(colour, ImDrawFlags_Closed, t);
  // These two lines draw the fold inside the corner that the outline cuts off between (11, 0) and
  // (16, 5).
  draw->AddLine(at + ImVec2(11 * s, 0), at + ImVec2(11 * s, 5 * s), colour, t);
  draw->AddLine(at + ImVec2(11 * s, 5 * s), at + ImVec2(16 * s, 5 * s), colour, t);
}

void EntryRow(Frame& frame, const BrowseEntry& entry, const Rect& row, bool selected) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const ImU32 colour = selected ? kit::kWhite : kit::kInk;
  if (selected) kit::Fill(frame.draw, row, kit::kGreen);
  const ImVec2 icon = row.min + ImVec2(12 * s, 7 * s);
  entry.is_dir ? FolderIcon(frame.draw, icon, s, colour) : FileIcon(frame.draw, icon, s, colour);
  // Only the text on screen differs; Activate still looks for the plain ".." name.
  kit::Text(frame.draw, fonts.plain, 18 * s, row.min + ImVec2(42 * s, 4 * s), colour,
            entry.name == ".." ? ".. (up one folder)" : std::string_view(entry.name));
  if (entry.is_dir) return;
  const std::string size = SizeText(entry.size);
  // The size is placed by its own width, to end 14 units from the row's right edge.
  kit::Text(frame.draw, fonts.caption, 15 * s,
            {row.max.x - 14 * s - kit::TextWidth(fonts.caption, 15 * s, size), row.min.y + 7 * s},
            colour, size);
}

// Only the rows that show are drawn, however long the listing.
std::optional<int> Rows(Frame& frame, FileBrowser& browser, const Rect& list) {
  const float s = frame.stage.scale;
  const int n = static_cast<int>(browser.browse_entries.size());
  std::optional<int> clicked;
  const int last = std::min(n, browser.browse_top + VisibleRows());
  for (int i = browser.browse_top; i < last; ++i) {
    // Rows are placed from the first visible one: with browse_top at 3, row 5 lies 2 * 30 = 60
    // units below the top of the list.
    const float top = list.min.y + kRowHeight * s * static_cast<float>(i - browser.browse_top);
    const Rect row{{list.min.x, top}, {list.max.x, top + kRowHeight * s}};
    // Pointing at a row selects it before it is drawn, so the highlight follows the mouse in the
    // same frame.
    if (frame.PointsAt(row)) browser.browse_row = i;
    if (row.Clicked()) clicked = i;
    EntryRow(frame, browser.browse_entries[i], row, i == browser.browse_row);
  }
  // A listing that failed says so instead: the folder shown is not the one the player asked for.
  if (n == 0 && browser.browse_message.empty()) {
    kit::Text(frame.draw, kit::GetFonts()->plain, 18 * s, frame.stage.At(152, 282), kit::kInkBody,
              "This folder is empty.");
  }
  return clicked;
}

// Draws from the back forward, paper first, and changes no folder. Clicks are only collected,
// because loading another folder halfway would change the entries being drawn. FollowInput acts on
// them afterwards.
Clicks DrawSheet(Frame& frame, FileBrowser& browser, const std::vector<Place>& places,
                 const Input& input) {
  const Stage& stage = frame.stage;
  Sheet(frame);
  Clicks clicks{.place = PlaceChips(frame, browser, places)};
  FolderLine(frame, browser);
  const Rect list = stage.Box(136, kListTop, 1144, kListBottom);
  kit::Fill(frame.draw, list, kit::kPaperLight);
  kit::Outline(frame.draw, list, kit::kPaperEdge, 1.5f * stage.scale);
  MoveSelection(frame, browser, input, list);
  clicks.row = Rows(frame, browser, list);
  if (!browser.browse_message.empty()) {
    kit::Wrapped(frame.draw, kit::GetFonts()->bold, 17 * stage.scale, stage.At(136, 590),
                 kit::kInkRed, browser.browse_message, 1008 * stage.scale);
  }
  return clicks;
}

// A file becomes the pick; a folder is listed.
std::optional<fs::path> Activate(FileBrowser& browser, int index) {
  // Needed for an empty folder: A then asks for row 0, which does not exist.
  if (index < 0 || index >= static_cast<int>(browser.browse_entries.size())) return std::nullopt;
  const BrowseEntry& entry = browser.browse_entries[index];
  if (entry.name == "..") {
    // The path is worked out before the call, so nothing here relies on the entry once another
    // folder is loaded.
    BrowseLoad(browser, browser.browse_folder.parent_path());
  } else if (entry.is_dir) {
    BrowseLoad(browser, browser.browse_folder / entry.name);
  } else {
    return browser.browse_folder / entry.name;
  }
  return std::nullopt;
}

void GoToPlace(FileBrowser& browser, const std::vector<Place>& places, int index) {
  // Remembered so that the shoulder buttons step on from the place chosen last, even by a click.
  browser.browse_place = index;
  BrowseLoad(browser, places[index].path);
}

// Does one thing a frame, in this order: open or pick a row, right, left, pick the folder, change
// place, close. Gives a path only when something was picked.
std::optional<fs::path> FollowInput(Frame& frame, FileBrowser& browser,
                                    const std::vector<Place>& places, const Input& input,
                                    const Clicks& clicks) {
  const int n = static_cast<int>(browser.browse_entries.size());
  const int count = static_cast<int>(places.size());
  // A clicked row wins over the selected one.
  if (clicks.row || input.a) return Activate(browser, clicks.row.value_or(browser.browse_row));
  // Right goes into folders but never picks a file. The row is a valid index here, since
  // MoveSelection clamped it earlier in the frame.
  if (input.right && n > 0 && browser.browse_entries[browser.browse_row].is_dir) {
    return Activate(browser, browser.browse_row);
  }
  // At a root there is no folder above, so left does nothing of its own there.
  if (input.left && !IsRootFolder(browser.browse_folder)) {
    BrowseLoad(browser, browser.browse_folder.parent_path());
    return std::nullopt;
  }
  // Before any folder could be listed there is nothing to pick.
  if (input.x && !browser.browse_folder.empty()) return browser.browse_folder;
  if (clicks.place || input.lb) {
    // One back is count - 1 forward: with 4 places, from place 0 this gives (0 + 3) % 4 = 3. A
    // clicked place is used as it is.
    const int step = input.rb ? 1 : count - 1;
    GoToPlace(browser, places, clicks.place.value_or((browser.browse_place + step) % count));
  } else if (input.rb) {
    GoToPlace(browser, places, (browser.browse_place + 1) % count);
  } else if (input.b) {
    browser.browse_open = false;
    // For a quarter of a second the gate holds input back, so the press that closed the browser
    // does not act again.
    frame.menu.State<SetupInputGate>().input_after = frame.now + 0.25;
    QOR_LOG_INFO("VN setup: our file browser closed (nothing picked)");
  }
  return std::nullopt;
}

}  // namespace

// With a PlayStation style, the first gap reads "Cross" and the second "Square".
std::string BrowseHelp(kit::Style style) {
  return fmt::format(
      "Open folders with {}. Pick your package file (the single file in 4E2B7D30/000D0000), or "
      "press {} in the folder that holds it, or in an unpacked game folder.",
      ButtonName(style, kit::Button::A), ButtonName(style, kit::Button::X));
}

// Draws the browser for one frame and returns true on the frame something is picked. Only then is
// picked written. The input is a copy, so blanking it does not touch the frame's own.
bool BrowseDraw(Frame& frame, Input input, fs::path& picked) {
  GameMenu& menu = frame.menu;
  FileBrowser& browser = menu.State<FileBrowser>();
  // Holds back buttons and keys until the gate's time has come. Mouse clicks are read while
  // drawing and are not held back.
  if (frame.now < menu.State<SetupInputGate>().input_after) input = {};
  // One list serves both the drawing and the input, so a clicked index means the same place in
  // each.
  const std::vector<Place> places = BrowsePlaces();
  const Clicks clicks = DrawSheet(frame, browser, places, input);
  const std::optional<fs::path> pick = FollowInput(frame, browser, places, input, clicks);
  if (!pick) return false;

  browser.browse_open = false;
  const std::string folder = browser.browse_folder.string();
  // What is stored is the folder listed, not the file picked. A name that cannot be stored does
  // not stop the pick, which still succeeds.
  if (StorableSetting(folder)) {
    menu.settings.Store("setup_browse_dir", folder);
  } else {
    QOR_LOG_INFO("VN setup: the folder's name holds a line break, so it is not remembered");
  }
  // Set again on a pick, so the same press does not carry on into whatever reads the gate next.
  menu.State<SetupInputGate>().input_after = frame.now + 0.35;
  QOR_LOG_INFO("VN setup: our file browser picked {}", pick->string());
  picked = *pick;
  return true;
}

}  // namespace varnok::menu

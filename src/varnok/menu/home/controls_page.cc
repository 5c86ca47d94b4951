// Page 8: the game's own pad layout in three tabs. It is laid out on the display's height.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/home/tall_layout.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// One row of a table: the button whose picture is drawn, and the text beside it.
struct Control {
  Button button;
  std::string_view text;
};

// The order here is the order on the page, down the left column and then down the right: these
// twelve rows split into six and six.
constexpr std::array kSoldier{
    Control{Button::LeftStick, "Left stick: move; press to sprint"},
    Control{Button::RightStick, "Right stick: look; press to crouch"},
    Control{Button::RT, "Fire"},
    Control{Button::LT, "Zoom"},
    Control{Button::RB, "Toggle weapon"},
    Control{Button::LB, "Throw grenade, explosives"},
    Control{Button::A, "Jump"},
    Control{Button::B, "Enter, use, pick up"},
    Control{Button::X, "Reload"},
    Control{Button::Y, "Draw knife"},
    Control{Button::Back, "Command (press), score (hold)"},
    Control{Button::Start, "In game menu"},
};
constexpr std::array kVehicles{
    Control{Button::LeftStick, "Left stick: turn"},
    Control{Button::RightStick, "Right stick: look, move the turret"},
    Control{Button::LT, "Throttle"},
    Control{Button::LB, "Brake"},
    Control{Button::RT, "Fire"},
    Control{Button::RB, "Secondary fire"},
    Control{Button::A, "Change seat"},
    Control{Button::B, "Exit"},
    Control{Button::DPad, "Toggle camera"},
    Control{Button::Back, "Command (press), score (hold)"},
    Control{Button::Start, "In game menu"},
};
constexpr std::array kPlanes{
    Control{Button::LeftStick, "Left stick: yaw"},
    Control{Button::RightStick, "Right stick: pitch and roll"},
    Control{Button::LT, "Throttle"},
    Control{Button::LB, "Hold for free look"},
    Control{Button::RT, "Fire"},
    Control{Button::RB, "Drop bombs"},
    Control{Button::B, "Exit"},
    Control{Button::DPad, "Toggle camera"},
    Control{Button::Back, "Command (press), score (hold)"},
    Control{Button::Start, "In game menu"},
};
// In the order of the tab numbers that TableOf takes, since the same index picks the heading and
// the table.
constexpr std::array<std::string_view, kControlsTabCount> kTabs{"ON FOOT", "VEHICLES AND BOATS",
                                                                "AIRPLANES"};

// The default covers the tab on foot and any unknown number. LetteredTexts has no such fallback
// and indexes directly, so a tab must stay between 0 and kControlsTabCount - 1.
std::span<const Control> TableOf(int tab) {
  switch (tab) {
    case kTabVehicles:
      return kVehicles;
    case kTabPlanes:
      return kPlanes;
    default:
      return kSoldier;
  }
}

// The rows' texts as the table letters them, in capitals: made once, not in every frame.
std::span<const std::string> LetteredTexts(int tab) {
  // Being static, the strings live until the program ends, so the spans handed out stay valid from
  // frame to frame.
  static const auto lettered = [] {
    std::array<std::vector<std::string>, kControlsTabCount> tables;
    for (int table = 0; table < kControlsTabCount; ++table) {
      for (const Control& row : TableOf(table)) tables[table].push_back(qor::ToUpper(row.text));
    }
    return tables;
  }();
  return lettered[tab];
}

// Gives the tab that was clicked, if any.
std::optional<int> Tabs(Frame& frame, const TallLayout& at, int selected) {
  ImFont* bold = kit::GetFonts()->bold;
  const float k = at.k;
  float x = at.left;
  std::optional<int> clicked;
  for (int i = 0; i < kControlsTabCount; ++i) {
    // Measured with the same font, size and spacing as the drawing below; otherwise the box and
    // the red bar would not fit the heading.
    const float width = kit::SpacedWidth(bold, 24 * k, kTabs[i], 3 * k);
    // The clickable box reaches 14 units past the text on both sides. Headings are set 56 units
    // apart, which leaves 28 units between neighbouring boxes, so one click cannot hit two tabs.
    const Rect hit{{x - 14 * k, 300 * k}, {x + width + 14 * k, 346 * k}};
    if (hit.Clicked()) clicked = i;
    if (i == selected) {
      kit::Fill(frame.draw, {{hit.min.x, 342 * k}, hit.max}, kit::kStampRed);
    }
    kit::Spaced(frame.draw, bold, 24 * k, {x, 310 * k}, i == selected ? kit::kCream : kit::kKhaki,
                kTabs[i], 3 * k);
    x += width + 56 * k;
  }
  return clicked;
}

// The keyboard's style has no pictures for the pad, so the pad's own show then.
kit::Style TableStyle(const GameMenu& menu) {
  const kit::Style style = PromptStyle(menu);
  return style == kit::Style::Keyboard ? kit::Style::XboxSeries : style;
}

// Gives the height of the longer column.
float Table(Frame& frame, const TallLayout& at, int tab) {
  const std::span<const Control> rows = TableOf(tab);
  const std::span<const std::string> texts = LetteredTexts(tab);
  const float k = at.k;
  // Rounded up, so that an odd row goes to the left: the eleven rows of the vehicles give six on
  // the left and five on the right.
  const int left_rows = static_cast<int>((rows.size() + 1) / 2);
  // The columns share the width from the left margin to 95% of the display. The rows are drawn 30
  // units narrower than this, which makes the gap between the columns.
  const float column = (0.95f * at.display.x - at.left) / 2;
  const kit::Style style = TableStyle(frame.menu);
  ImFont* bold = kit::GetFonts()->bold;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int in_column = static_cast<int>(i) < left_rows ? 0 : 1;
    // The row within its own column. With six rows on the left, i = 7 is in the right column at j
    // = 1, so its top is at 380 + 66 = 446 units.
    const int j = static_cast<int>(i) - in_column * left_rows;
    const ImVec2 top_left(at.left + column * in_column, (380 + 66 * j) * k);
    kit::Fill(frame.draw, Rect::Sized(top_left, {column - 30 * k, 56 * k}), 0xc80d110f);
    const float picture = kit::Glyph(frame.draw, style, rows[i].button, {},
                                     top_left + ImVec2(20 * k, 28 * k), 38 * k);
    // The text begins 100 units into the row, so the texts line up; only a picture wider than 60
    // units pushes its own text further right.
    kit::Spaced(frame.draw, bold, 24 * k,
                top_left + ImVec2(40 * k + std::max(60 * k, picture), 14 * k), kit::kSand, texts[i],
                2 * k);
  }
  // In units, not pixels, so the caller still has to multiply by k. Six rows give 396, which puts
  // the note beneath the table at 380 + 396 + 16 = 792 units.
  return 66 * left_rows;
}

void Legend(Frame& frame, const TallLayout& at) {
  const float k = at.k;
  // The player's own style is kept here, unlike in the table, because each button comes with the
  // name of its key. With the keyboard's style the table can thus show pad pictures while this
  // line is drawn in the keyboard's.
  const kit::Style style = PromptStyle(frame.menu);
  ImFont* bold = kit::GetFonts()->bold;
  const float line = at.display.y - 64 * k;
  float x = at.left;
  // Glyph and Spaced give the width that they used, and x gathers those widths, so each piece
  // starts where the one before it ended.
  x += kit::Glyph(frame.draw, style, Button::LB, "Q", {x, line}, 34 * k) + 6 * k;
  x += kit::Glyph(frame.draw, style, Button::RB, "E", {x, line}, 34 * k) + 10 * k;
  x += kit::Spaced(frame.draw, bold, 24 * k, {x, line - 14 * k}, kit::kSand, "SECTION", 3 * k);
  x += 34 * k;
  x += kit::Glyph(frame.draw, style, Button::B, "Esc", {x, line}, 34 * k) + 10 * k;
  kit::Spaced(frame.draw, bold, 24 * k, {x, line - 14 * k}, kit::kSand, "BACK", 3 * k);
}

}  // namespace

// from_pause is kept until the page is left: it picks the background and decides whether B leads
// to the pause page or to help. The tab is reset, so the page opens on foot each time.
void OpenControls(GameMenu& menu, bool from_pause) {
  menu.State<ControlsState>().tab = kTabOnFoot;
  menu.from_pause.controls = from_pause;
  menu.page = Page::kControls;
}

void ControlsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Input& input = frame.input;
  int& tab = menu.State<ControlsState>().tab;
  menu.NotePage("controls");
  // The count is added before the remainder is taken so that the number cannot go negative: with
  // three tabs, going left from 0 gives (0 + 3 - 1) % 3 = 2.
  if (input.lb || input.left) tab = (tab + kControlsTabCount - 1) % kControlsTabCount;
  if (input.rb || input.right) tab = (tab + 1) % kControlsTabCount;

  const TallLayout at(frame.io.DisplaySize);
  const float k = at.k;
  // From the pause page no backdrop is drawn, only a fill with a higher alpha than the other one,
  // 0xee against 0xba.
  if (menu.from_pause.controls) {
    kit::Fill(frame.draw, {{0, 0}, at.display}, 0xee070908);
  } else {
    MenuBackdrop(frame);
    kit::Fill(frame.draw, {{0, 0}, at.display}, 0xba0b0e0c);
  }
  kit::Brand(frame.draw, {at.left, 58 * k}, 0.9f * k);
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 20 * k, {at.left, 150 * k}, kit::kKhaki,
              "THE GAME'S OWN LAYOUT", 4 * k);
  TallTitle(frame.draw, at, 174, "CONTROLS");
  kit::Fill(frame.draw, {{at.left, 270 * k}, {at.left + 64 * k, 276 * k}}, kit::kStampRed);
  // A click changes the tab before the table is drawn, so the table follows at once. The headings
  // were already drawn with the old tab and catch up in the next frame.
  if (const auto clicked = Tabs(frame, at, tab)) tab = *clicked;

  const float rows_height = Table(frame, at, tab);
  kit::Wrapped(frame.draw, kit::GetFonts()->caption, 18 * k,
               {at.left, (380 + rows_height + 16) * k}, kit::kKhaki,
               "Keyboard and mouse: every key is in Settings, Controls, Keyboard bindings. Buttons "
               "can be swapped in Settings, Controls, Button remapping.",
               0.95f * at.display.x - at.left);
  Legend(frame, at);

  if (!input.b) return;
  // Reads the flag and clears it in one step, so that it does not outlast this visit.
  if (std::exchange(menu.from_pause.controls, false)) {
    menu.pause.row = 5;
    menu.page = Page::kPause;
  } else {
    // Help reopens with the controls entry selected, the one that led here.
    menu.State<HelpState>().row = kHelpControls;
    menu.page = Page::kHelp;
  }
}

}  // namespace varnok::menu

// Step 6 of the setup: which buttons the menus and the game show.
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// `value` is what the setting stores and what StyleFor reads; `label` is what the player sees.
struct PromptOption {
  std::string_view value;
  std::string_view label;
};

// The order is that of the rows, and prompt_cursor is an index into it. "auto" must stay first,
// because OptionList adds the "Now" text to row 0.
constexpr std::array<PromptOption, 7> kOptions{{
    {"auto", "Automatic"},
    {"xbox360", "Xbox 360"},
    {"xbox_series", "Xbox Series"},
    {"ps3", "PlayStation 3"},
    {"ps5", "PlayStation 5"},
    {"steam_deck", "Steam Deck"},
    {"keyboard", "Keyboard and mouse"},
}};

struct PreviewButton {
  Button button;
  std::string_view key;
};

// Preview breaks the line before the fifth and the ninth entry, so a change of order or number
// here needs a change there.
constexpr std::array<PreviewButton, 10> kPreview{{
    {Button::A, "Enter"},
    {Button::B, "Esc"},
    {Button::X, "F"},
    {Button::Y, "R"},
    {Button::LB, "Q"},
    {Button::RB, "E"},
    {Button::LT, "RMB"},
    {Button::RT, "LMB"},
    {Button::Start, "P"},
    {Button::Back, "Tab"},
}};

constexpr ImU32 kDivider = 0x1c1b2422;

// The list has no row for "ps2". Shown as "ps3", it still marks a row as the stored choice; the
// stored value itself is not changed.
std::string StoredPrompts(const GameMenu& menu) {
  const std::string stored = menu.Cvar("vn_button_prompts");
  return stored == "ps2" ? "ps3" : stored;
}

// Gives the option that was clicked.
std::optional<int> OptionList(Frame& frame, const SetupPanel& panel, float y) {
  GameMenu& menu = frame.menu;
  int& cursor = menu.State<SetupFlow>().prompt_cursor;
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const std::string stored = StoredPrompts(menu);
  std::optional<int> clicked;
  for (int i = 0; i < static_cast<int>(kOptions.size()); ++i) {
    // Rows are 40 units high and start 8 below the title: the seventh, i = 6, covers 248 to 288.
    const float top = y + (8 + 40.0f * i) * s;
    const Rect row{{panel.min.x + 16 * s, top}, {panel.min.x + 390 * s, top + 40 * s}};
    // The mouse moves the same cursor as the pad, so the preview follows either.
    if (frame.PointsAt(row)) cursor = i;
    const bool lit = i == cursor;
    if (lit) {
      kit::Fill(frame.draw, row, kit::kGreen);
      kit::Fill(frame.draw, Rect::Sized(row.min, {5 * s, row.height()}), kit::kStampRed);
    }
    kit::Fill(frame.draw, {{row.min.x, row.max.y - 1}, row.max}, kDivider);
    const ImU32 text = lit ? kit::kCream : kit::kInk;
    const ImVec2 ring = row.min + ImVec2(26 * s, 20 * s);
    frame.draw->AddCircle(ring, 7 * s, text, 20, 1.8f * s);
    // The filled ring marks the stored option and the green row the cursor; they differ until the
    // player chooses.
    if (kOptions[i].value == stored) frame.draw->AddCircleFilled(ring, 3.5f * s, text, 16);
    // Centres the label by a line height of 1.45 times its size: (40 - 18.85) / 2 is about 10.6
    // units from the row's top.
    kit::Text(frame.draw, fonts.bold, 13 * s, row.min + ImVec2(46 * s, (40 - 1.45f * 13) / 2 * s),
              text, kOptions[i].label);
    // Automatic has no look of its own, so its row names the style that it stands for at the
    // moment, which depends on the device used last.
    if (i == 0) {
      const std::string now =
          fmt::format("Now: {}", kit::StyleName(kit::StyleFor("auto", menu.input.keyboard_last())));
      kit::Text(frame.draw, fonts.plain, 11.5f * s,
                {row.max.x - 14 * s - kit::TextWidth(fonts.plain, 11.5f * s, now),
                 row.min.y + (40 - 14.5f) / 2 * s},
                lit ? kit::kCream : kit::kInkSoft, now);
    }
    if (row.Clicked()) clicked = i;
  }
  return clicked;
}

// Shows the style under the cursor, not the stored one, so that a player can look before choosing.
void Preview(Frame& frame, const SetupPanel& panel, float y) {
  GameMenu& menu = frame.menu;
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect box{{panel.min.x + 410 * s, y + 8 * s}, {panel.max.x - 16 * s, panel.max.y - 16 * s}};
  kit::Fill(frame.draw, box, kit::kPaperDark);
  kit::Outline(frame.draw, box, kit::kPaperEdge);
  kit::Spaced(frame.draw, fonts.caption, 10 * s, box.min + ImVec2(18 * s, 16 * s), kit::kInkFaint,
              "PREVIEW", 2 * s);
  const int cursor = menu.State<SetupFlow>().prompt_cursor;
  const kit::Style style = kit::StyleFor(kOptions[cursor].value, menu.input.keyboard_last());
  ImVec2 at = box.min + ImVec2(18 * s, 74 * s);
  for (size_t i = 0; i < kPreview.size(); ++i) {
    // Four buttons, four more, then the last two: the lines start 74, 136 and 198 units below the
    // box's top.
    if (i == 4 || i == 8) at = {box.min.x + 18 * s, at.y + 62 * s};
    const float width =
        kit::Glyph(frame.draw, style, kPreview[i].button, kPreview[i].key, at, 36 * s);
    // A glyph takes at least 36 units, and a wider key cap takes its own width, so the next one
    // does not run into it.
    at.x += std::max(36 * s, width) + 22 * s;
  }
  kit::Wrapped(frame.draw, fonts.plain, 12 * s, {box.min.x + 18 * s, box.max.y - 40 * s},
               kit::kInkSoft, fmt::format("{}: what the prompts look like.", kit::StyleName(style)),
               box.width() - 36 * s);
}

// Moves the cursor too, so that the preview stays with the option just set.
void Choose(GameMenu& menu, int option) {
  menu.State<SetupFlow>().prompt_cursor = option;
  menu.SetCvar("vn_button_prompts", kOptions[option].value);
  QOR_LOG_INFO("VN setup: button prompts {}", kOptions[option].value);
}

}  // namespace

// The keys move the cursor before the list and the preview are drawn, so both show the move in the
// same frame. A choice is stored after the drawing, so its ring fills in the next one.
void PromptsA1Page(Frame& frame) {
  GameMenu& menu = frame.menu;
  Input& input = frame.input;
  int& cursor = menu.State<SetupFlow>().prompt_cursor;
  menu.NotePage("setup prompts");
  const Cue kCues[] = {{Button::A, "CHOOSE"}, {Button::RB, "NEXT PAGE"}, {Button::B, "BACK"}};
  const SetupPanel panel = SetupFrame(frame, 6, kCues);
  Prompts(frame, frame.stage.At(kSetupStripX, kSetupStripY), kCues, kSetupStripText);
  const float y = SetupTitle(
      frame, panel, 6, "BUTTON PROMPTS",
      "The buttons the menus and the game show you. Automatic follows whatever you play with: the "
      "controller's own buttons, or the keyboard's keys. Change it any time in Settings, "
      "Controls.");
  const int count = static_cast<int>(kOptions.size());
  // Adding count - 1 steps back without going below zero: from 0 it gives 6 % 7, the last row.
  if (input.up) cursor = (cursor + count - 1) % count;
  if (input.down) cursor = (cursor + 1) % count;
  // Both drawing functions use the cursor, and Preview indexes the options with it unchecked.
  cursor = std::clamp(cursor, 0, count - 1);
  std::optional<int> chosen = OptionList(frame, panel, y);
  Preview(frame, panel, y);
  // A takes the row under the cursor, even over a click in the same frame.
  if (input.a) chosen = cursor;
  if (chosen) Choose(menu, *chosen);
  // SetupKeys would take Start as auto detect and Y as the skip question, which belong to the
  // settings steps. A has been used above.
  input.y = input.start = input.a = false;
  SetupKeys(frame);
}

}  // namespace varnok::menu

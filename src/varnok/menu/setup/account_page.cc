// The soldier name page: the name card, the on-screen keyboard, and the keys that edit the name.
#include <imgui_internal.h>

#include <cmath>

#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/setup/name_step.h"
#include "varnok/menu/setup/on_screen_keyboard.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

constexpr ImU32 kBand = 0xffb8d3dc;

// The platform delivers characters only while something asks for them.
void AskForTextInput() {
  // The page draws its own name box, so there is no ImGui text field to make this request.
  // Background makes it on each frame that the page is drawn.
  ImGuiPlatformImeData& ime = ImGui::GetCurrentContext()->PlatformImeData;
  ime.WantTextInput = true;
  ime.ViewportId = ImGui::GetMainViewport()->ID;
}

// An empty draft turns caps on again, so the next name also starts with a capital on the on-screen
// keys. The first test is needed because pop_back on an empty string is undefined.
void DeleteLast(NameStep& name) {
  if (!name.name_draft.empty()) name.name_draft.pop_back();
  if (name.name_draft.empty()) name.caps = true;
}

void Background(Frame& frame, const NameStep& name) {
  const Stage& stage = frame.stage;
  MenuBackdrop(frame);
  kit::Brand(frame.draw, stage.At(40, 28), stage.scale);
  if (name.name_in_setup) kit::StepBar(frame.draw, stage.At(1240, 34), stage.scale, 2, 9);
  AskForTextInput();
}

// Reads the characters ImGui queued for this frame, not key presses, so the player's keyboard
// layout and Shift are already applied. A character that is refused changes nothing, not even the
// message.
void TakeTypedCharacters(Frame& frame, NameStep& name) {
  const ImVector<ImWchar>& typed = frame.io.InputQueueCharacters;
  if (typed.empty()) return;
  // The exchange sets the flag as it tests it, so this is logged once for as long as the NameStep
  // lives.
  if (!std::exchange(name.typed_logged, true)) {
    QOR_LOG_INFO("VN launcher: the keyboard typed on the name page");
  }
  for (const ImWchar character : typed) {
    // The range is tested before the cast. Character 0x141 cut down to a char would be 0x41, an
    // "A" that nobody typed.
    if (character > 127 || !NameCharacter(static_cast<char>(character))) continue;
    if (name.name_draft.size() >= kNameMaxLength) continue;
    name.name_draft += static_cast<char>(character);
    name.name_message.clear();
    name.caps = false;
    // With the keys closed, Enter saves in Navigate instead of pressing the focused key.
    name.keys_open = false;
  }
}

// Both keys repeat while held, and both work whether the on-screen keys are open or closed.
void TakeEditKeys(NameStep& name) {
  if (ImGui::IsKeyPressed(ImGuiKey_Backspace, /*repeat=*/true)) DeleteLast(name);
  if (ImGui::IsKeyPressed(ImGuiKey_Tab, /*repeat=*/true)) NameRandom(name);
}

// The cues have to agree with what Navigate does in the same state. They are drawn before it runs,
// so a press that opens or closes the keys shows here on the next frame.
void PromptStrip(Frame& frame, const NameStep& name) {
  const std::string save = name.name_in_setup ? "Save and continue" : "Save";
  std::vector<Cue> cues;
  if (name.keys_open) {
    cues = {{Button::A, "Type"},
            {Button::X, "Delete", "Backspace"},
            {Button::Start, save, "Enter", /*lit=*/true},
            {Button::B, "Done typing", "Esc"}};
  } else {
    // Left out for a keyboard player, whose Enter saves a name that is long enough instead of
    // opening the keys.
    if (!frame.menu.input.keyboard_last()) cues.push_back({Button::A, "Edit name", "Enter"});
    cues.push_back({Button::Y, "Random name", "Tab"});
    cues.push_back({Button::Start, save, "Enter", /*lit=*/true});
    // The same condition guards the way out in Navigate: during setup or a forced rename, B does
    // not leave the page.
    if (!name.name_in_setup && !name.rename_forced) cues.push_back({Button::B, "Back", "Esc"});
  }
  Prompts(frame, frame.stage.At(120, 648), cues, 18);
}

// Has to run before Navigate, which may open or close the keys, so that the line tells the state
// the press was made in. Of several buttons down at once, one is named, in the order A, Start, B,
// X, Y.
void LogPress(const Frame& frame, const NameStep& name) {
  const Input& input = frame.input;
  if (!(input.a || input.start || input.b || input.x || input.y)) return;
  const char* press = input.a ? "A" : input.start ? "Start" : input.b ? "B" : input.x ? "X" : "Y";
  const InputReader& reader = frame.menu.input;
  const char* source = reader.enter_from_keyboard && input.a ? "keyboard"
                       : reader.keyboard_last()              ? "keyboard or mouse"
                                                             : "controller";
  QOR_LOG_INFO("VN launcher: name page {} from the {}{}", press, source,
               name.keys_open ? " (keys open)" : "");
}

// Takes top in stage units, not pixels, and lays out everything below relative to it: the box 22
// units down, the hint or message at 88, the rank band at 122.
void NameBox(Frame& frame, const NameStep& name, float top) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  kit::Spaced(frame.draw, fonts.caption, 14 * s, stage.At(160, top), kit::kInkSoft, "SOLDIER NAME",
              2 * s);
  const float box = top + 22;
  kit::Fill(frame.draw, stage.Box(160, box, 780, box + 58), kit::kPaperLight);
  kit::Outline(frame.draw, stage.Box(160, box, 780, box + 58), kit::kGreen, 3 * s);
  kit::Text(frame.draw, fonts.caption, 30 * s, stage.At(174, box + 11), kit::kInk, name.name_draft);
  // The caret shows for the first 0.6 of each second: at 12.3 it is drawn, at 12.7 it is not.
  if (std::fmod(frame.now, 1.0) < 0.6) {
    const float width = kit::TextWidth(fonts.caption, 30 * s, name.name_draft);
    kit::Fill(
        frame.draw,
        {stage.At(176, box + 12) + ImVec2(width, 0), stage.At(179, box + 46) + ImVec2(width, 0)},
        kit::kInk);
  }
  const std::string counter = fmt::format("{} / {}", name.name_draft.size(), kNameMaxLength);
  // Measured first and moved left by its width, so the counter ends at the same place with one
  // digit or two.
  kit::Text(frame.draw, fonts.caption, 14 * s,
            stage.At(766, box + 22) - ImVec2(kit::TextWidth(fonts.caption, 14 * s, counter), 0),
            kit::kInkSoft, counter);
  // A message takes the place of the usual hint until an accepted character clears it.
  const bool error = !name.name_message.empty();
  kit::Text(
      frame.draw, fonts.caption, 14 * s, stage.At(160, box + 66),
      error ? kit::kInkRed : kit::kInkSoft,
      error ? std::string_view(name.name_message) : "3 to 15 letters, numbers or underscores");

  // Ranks count from 1 and the table from 0, so rank 1 reads kRanks[0]. The clamp keeps a stored
  // rank outside the table from reading past either end.
  const int rank = std::clamp(Rank(frame.menu.settings), 1, static_cast<int>(kRanks.size()));
  kit::Fill(frame.draw, stage.Box(160, box + 100, 780, box + 164), kBand);
  kit::Text(frame.draw, fonts.plain, 20 * s, stage.At(174, box + 108), kit::kInk,
            fmt::format("Rank {}, {}", rank, kRanks[rank - 1]));
  kit::Text(frame.draw, fonts.caption, 14 * s, stage.At(174, box + 138), kit::kInkSoft,
            "Your rank grows as you play.");
}

void NameCard(Frame& frame, const NameStep& name) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect card = stage.Box(120, 110, 820, 560);
  // A local that lives until the function returns, so NameBox is drawn while it is still in force.
  const kit::Turn lean(frame.draw, card.centre(), -0.5f);
  kit::Paper(frame.draw, card, s, /*uneven_edge=*/false);
  kit::Spaced(frame.draw, fonts.caption, 15 * s, stage.At(160, 142), kit::kInkSoft,
              name.name_in_setup ? "STEP 2 OF 9 · ACCOUNT" : "ACCOUNT", 2 * s);
  kit::Heading(frame.draw, 52 * s, stage.At(160, 166), kit::kInk, "CHOOSE YOUR SOLDIER NAME", 2 * s,
               620 * s);
  const bool next_start = frame.menu.game_menu_seen && !name.name_in_setup;
  const float text_height = kit::Wrapped(
      frame.draw, fonts.plain, 18 * s, stage.At(160, 230), kit::kInkBody,
      next_start ? "This is the name other players see on the scoreboard and in the server list, "
                   "from your next start. If someone on a server already uses it, a number is "
                   "added for that server."
                 : "This is the name other players see on the scoreboard and in the server list. "
                   "If someone on a server already uses it, a number is added for that server.",
      620 * s);
  // The text height comes back in pixels and NameBox wants stage units. At scale 2, a text 90
  // pixels high gives 230 + 45 + 20 = 295, so the box moves down when the text takes more lines.
  NameBox(frame, name, 230 + text_height / s + 20);
}

// Columns are 40.5 units apart: a 36 unit key and a 4.5 gap. A wide key also covers the gaps it
// spans, so width 2 gives 36 * 2 + 4.5 = 76.5 and its right edge lines up with the column above.
Rect KeyBox(const Stage& stage, const OnKey& key) {
  const float left = 846 + 40.5f * key.column, top = 176 + 44.5f * key.row;
  return stage.Box(left, top, left + 36 * key.width + 4.5f * (key.width - 1), top + 40);
}

std::string KeyLabel(const OnKey& key, bool caps) {
  std::string label(key.label);
  // Shows a letter as PressKey would add it now. The label of a character key must not be empty.
  if (key.kind == OnKey::kCharacter && !caps) label[0] = static_cast<char>(std::tolower(label[0]));
  return label;
}

// Gives the key that was clicked.
std::optional<int> Keyboard(Frame& frame, NameStep& name) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const auto& keys = OnKeys();
  // Corrects the focus before anything uses it. Navigate runs later in the frame and hands this
  // index to PressKey, which does not check it.
  if (name.key_focus < 0 || name.key_focus >= static_cast<int>(keys.size())) {
    name.key_focus = kFirstFocus;
  }
  kit::Spaced(frame.draw, fonts.caption, 14 * s, stage.At(846, 150), kit::kSand,
              "ON SCREEN KEYBOARD", 2 * s);
  std::optional<int> clicked;
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
    const OnKey& key = keys[i];
    const Rect box = KeyBox(stage, key);
    // The focus is kept while the keys are closed but not shown, so opening them returns to the
    // same key.
    const bool focused = i == name.key_focus && name.keys_open;
    kit::Fill(frame.draw, box,
              focused         ? kit::kGreen
              : box.Hovered() ? kit::kPaper
                              : kit::kPaperDark);
    if (key.kind == OnKey::kCaps && name.caps) {
      kit::Fill(frame.draw, {{box.min.x, box.max.y - 3 * s}, box.max},
                focused ? kit::kCream : kit::kGreen);
    }
    const float size = (key.kind == OnKey::kCharacter ? 18 : 15) * s;
    const std::string label = KeyLabel(key, name.caps);
    const float width = kit::TextWidth(fonts.plain, size, label);
    // Centres a line taken to be 1.48 sizes high in the 40 unit key: at size 18 that is 26.64,
    // which leaves 6.68 above.
    kit::Text(frame.draw, fonts.plain, size,
              {box.centre().x - width / 2, box.min.y + (40 * s - 1.48f * size) / 2},
              focused ? kit::kWhite : kit::kInk, label);
    if (box.Clicked()) {
      name.key_focus = i;
      // Only noted here. Navigate presses the key once the page is drawn, so the whole frame shows
      // one state of the name.
      clicked = i;
    }
  }
  kit::Wrapped(frame.draw, fonts.caption, 13 * s, stage.At(846, 404.5f), kit::kSand,
               "With a keyboard, just type. With a controller, move onto these keys with the D-pad "
               "or A.",
               400 * s);
  return clicked;
}

// True when it saved, which ends the frame.
bool PressKey(GameMenu& menu, NameStep& name, int index) {
  // The index must be within OnKeys; there is no check.
  const OnKey& key = OnKeys()[index];
  QOR_LOG_INFO("VN launcher: on screen key {}", key.label);
  switch (key.kind) {
    case OnKey::kCharacter:
      if (name.name_draft.size() < kNameMaxLength) {
        // A letter added to an empty draft with caps on also turns caps off, so A then B gives
        // "Ab". Caps turned on later stays on, because the draft is then longer than one.
        const bool letter = std::isalpha(static_cast<unsigned char>(key.character));
        name.name_draft +=
            letter && !name.caps ? static_cast<char>(std::tolower(key.character)) : key.character;
        name.name_message.clear();
        // A capital only for the first letter.
        if (letter && name.caps && name.name_draft.size() == 1) name.caps = false;
      }
      return false;
    case OnKey::kDelete:
      DeleteLast(name);
      return false;
    case OnKey::kCaps:
      name.caps = !name.caps;
      return false;
    case OnKey::kDone:
      NameSave(menu);
      return true;
  }
  return false;
}

// Right wins over left and down over up, but one of each pair can act in the same frame, sideways
// first.
void MoveFocus(const Input& input, NameStep& name) {
  if (input.right) {
    name.key_focus = KeyAcross(name.key_focus, 1);
  } else if (input.left) {
    name.key_focus = KeyAcross(name.key_focus, -1);
  }
  if (input.down) {
    name.key_focus = KeyUpDown(name.key_focus, 1);
  } else if (input.up) {
    name.key_focus = KeyUpDown(name.key_focus, -1);
  }
}

// True when the frame ends here.
bool Navigate(Frame& frame, NameStep& name, std::optional<int> clicked) {
  GameMenu& menu = frame.menu;
  Input& input = frame.input;
  // Enter arrives as the A button, and this tells the two apart: A opens the keys, while Enter on
  // closed keys tries to save.
  const bool from_keyboard = input.a && menu.input.enter_from_keyboard;
  // Kept from before the branches below, which may open or close the keys. The Enter test further
  // down needs the state the press was made in, or an Enter that typed a key could save as well.
  const bool keys_were_open = name.keys_open;
  std::optional<int> pressed = clicked;
  if (name.keys_open) {
    MoveFocus(input, name);
    // Comes after the move, so a direction and A in one frame press the key moved to. A click wins
    // over A.
    if (input.a && !pressed) pressed = name.key_focus;
    if (input.x) DeleteLast(name);
    // The press is used up here. Left set, it would also reach the test at the end and leave the
    // page.
    if (std::exchange(input.b, false)) name.keys_open = false;
  } else if ((input.a && !from_keyboard) || input.AnyDirection()) {
    // The press that opens the keys types nothing; the next one does.
    name.keys_open = true;
  }
  if (pressed && PressKey(menu, name, *pressed)) return true;
  if (input.y && !name.keys_open) NameRandom(name);

  if (from_keyboard && !keys_were_open) {
    // The shortest name the hint allows is three characters, so Enter on "ab" opens the keys
    // instead of saving.
    if (name.name_draft.size() > 2) {
      NameSave(menu);
      return true;
    }
    name.keys_open = true;
  } else if (input.start) {
    NameSave(menu);
    return true;
  }
  if (input.b && !name.name_in_setup && !name.rename_forced) menu.page = name.return_page;
  return false;
}

}  // namespace

// Typed characters and edit keys are applied before the drawing, so the name box shows them in the
// same frame. The on-screen keys are drawn next and give a click, if any. Navigate comes last
// because it may save or change the page, and nothing here may use the name after that.
void AccountPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  NameStep& name = menu.State<NameStep>();
  menu.NotePage("account");
  Background(frame, name);
  TakeTypedCharacters(frame, name);
  TakeEditKeys(name);
  PromptStrip(frame, name);
  LogPress(frame, name);
  NameCard(frame, name);
  const std::optional<int> clicked = Keyboard(frame, name);
  if (kit::WatermarkOn()) {
    kit::Stamp(frame.draw, frame.stage.At(1112, 665), frame.stage.scale, -6, 1, false);
  }
  Navigate(frame, name, clicked);
}

}  // namespace varnok::menu

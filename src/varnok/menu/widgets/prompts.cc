/*
 * Draws button prompts in the style of the device in use and turns a click on one into a press of
 * its button. One table ties a button to its key caption and to the input field it sets, and
 * captions and clicks are both looked up there. The drawing and measuring functions ask for the
 * style afresh at each call, so a change of device or setting shows the next time they run. Widths
 * are measured with the kit's own drawing calls, painting switched off, so that a measured strip
 * and a drawn one agree.
 */
#include "varnok/menu/widgets/prompts.h"

#include <algorithm>

#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/settings/flags.h"

namespace varnok::menu {
namespace {

using kit::Button;

struct Binding {
  Button button;
  std::string_view key;
  bool Input::*field;
};

// A button without a row here has an empty caption, and a click on its prompt sets nothing.
constexpr Binding kBindings[] = {
    {Button::A, "Enter", &Input::a},     {Button::B, "Esc", &Input::b},
    {Button::X, "F", &Input::x},         {Button::Y, "R", &Input::y},
    {Button::LB, "Q", &Input::lb},       {Button::RB, "E", &Input::rb},
    {Button::Start, "P", &Input::start}, {Button::Back, "Tab", &Input::view},
};

// Null for a button without a row; both callers check for that.
const Binding* BindingOf(Button button) {
  const Binding* found = std::ranges::find(kBindings, button, &Binding::button);
  return found != std::end(kBindings) ? found : nullptr;
}

}  // namespace

kit::Style PromptStyle(const GameMenu& menu) {
  // Every prompt asks, so this makes no text: the flag is the menu's own and read from its
  // variable. Nor is it `Cvar`'s to note: the prompts are no row of the graphics tab, whose
  // restored defaults must leave them be.
  constexpr std::string_view kFlag = "vn_button_prompts";
  const bool keyboard = menu.input.keyboard_last();
  if (keyboard) return kit::Style::Keyboard;
  // A value recorded in the menu goes before the saved one, and only while the recorder is on.
  if (const auto recorded = menu.recorder.recorded.find(kFlag);
      menu.recorder.recording && recorded != menu.recorder.recorded.end()) {
    return kit::StyleFor(recorded->second, keyboard);
  }
  // An empty text counts as nothing saved, and the flag's running value decides.
  if (const std::string_view saved = menu.settings.SavedFlag(kFlag); !saved.empty()) {
    return kit::StyleFor(saved, keyboard);
  }
  return kit::StyleFor(FLAGS_vn_button_prompts.Get(), keyboard);
}

std::string_view KeyCaption(Button button) {
  const Binding* binding = BindingOf(button);
  return binding ? binding->key : "";
}

void Prompts(Frame& frame, ImVec2 start, std::span<const Cue> cues, float text_size) {
  const kit::Style style = PromptStyle(frame.menu);
  for (const Cue& cue : cues) {
    const std::string_view key = cue.key.empty() ? KeyCaption(cue.button) : cue.key;
    const kit::StripHit hit = kit::PromptStrip(frame.draw, start, frame.stage.scale, style,
                                               cue.button, key, cue.label, text_size, cue.lit);
    // The field is only ever set here, not cleared, so a click adds to the frame's presses. Code
    // that reads the input later in the frame sees it like a real press.
    if (const Binding* binding = BindingOf(cue.button); binding && hit.clicked) {
      frame.input.*binding->field = true;
    }
    start.x = hit.max.x + 10 * frame.stage.scale;
  }
}

float PromptsWidth(Frame& frame, std::span<const Cue> cues, float text_size) {
  const kit::Style style = PromptStyle(frame.menu);
  const float s = frame.stage.scale;
  // Holds where the next cue would start, a gap of 10 included. At scale 1, strips 50 and 30 wide
  // make it 60 and then 100; the return takes off the last gap and gives 90. With no cues that
  // would be -10, hence the check there.
  float width = 0;
  for (const Cue& cue : cues) {
    const std::string_view key = cue.key.empty() ? KeyCaption(cue.button) : cue.key;
    const kit::StripHit hit = kit::PromptStrip(nullptr, {width, 0}, s, style, cue.button, key,
                                               cue.label, text_size, cue.lit, /*paint=*/false);
    width = hit.max.x + 10 * s;
  }
  return cues.empty() ? 0 : width - 10 * s;
}

float RowKey(Frame& frame, const Rect& row) {
  const float s = frame.stage.scale, height = 20 * s;
  const kit::Style style = PromptStyle(frame.menu);
  const std::string_view key = KeyCaption(Button::A);
  const float width = kit::Glyph(nullptr, style, Button::A, key, {}, height, /*paint=*/false);
  // At scale 1 in a row that ends at 500, a picture 20 wide starts at min(462, 470) = 462, and a
  // chip 60 wide at min(462, 430) = 430. The second term takes over above a width of 28.
  const float left = std::min(row.max.x - 38 * s, row.max.x - 10 * s - width);
  kit::Glyph(frame.draw, style, Button::A, key, {left, row.centre().y}, height);
  return left;
}

bool GreenButton(Frame& frame, const Rect& box, Button button, std::string_view label,
                 std::string_view key) {
  const float s = frame.stage.scale;
  kit::Fill(frame.draw, box.Moved({0, 3 * s}), kit::kGreenShadow);
  kit::Fill(frame.draw, box, box.Hovered() ? kit::kGreenHovered : kit::kGreen);
  const ImVec2 start(box.min.x + 12 * s, box.centre().y);
  const float glyph = kit::Glyph(frame.draw, PromptStyle(frame.menu), button,
                                 key.empty() ? KeyCaption(button) : key, start, 20 * s);
  // A label that would run past the button, as a long one beside a key's caption does, shrinks.
  const ImVec2 text = start + ImVec2(glyph + 10 * s, -7 * s);
  // At scale 1, a box 200 wide with a glyph of 40 puts the text 62 in and leaves room for 128. A
  // label 160 wide then gets the size 14 * 128 / 160 = 11.2 and moves down by 1.4, which keeps it
  // on the same middle line. With no room at all the size stays 14, as the formula would give zero
  // or less.
  const float room = box.max.x - 10 * s - text.x;
  const float width = kit::GameTextWidth(kit::GameFont::NormalLarge, 14 * s, label, s);
  const float size = width > room && room > 0 ? 14 * s * room / width : 14 * s;
  kit::GameText(frame.draw, kit::GameFont::NormalLarge, size, text + ImVec2(0, (14 * s - size) / 2),
                kit::kCream, label, s * size / (14 * s));
  // Unlike a click on a strip, this one sets no field of the input: the caller has to act on the
  // result.
  return box.Clicked();
}

}  // namespace varnok::menu

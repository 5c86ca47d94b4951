// Buttons that show how to press them on the player's device, and that take a click as well.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/kit/buttons.h"
#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// One prompt of a strip.
struct Cue {
  kit::Button button;
  std::string label;
  // The key's caption in the keyboard's style; empty for the button's own key.
  std::string key;
  bool lit = false;
};

// The keyboard's whenever it or the mouse was used last, else what `vn_button_prompts` says.
kit::Style PromptStyle(const GameMenu& menu);
// The caption of the key that stands for the button; empty when none does.
std::string_view KeyCaption(kit::Button button);

// From `start` to the right. A click on one presses its button in the frame's input. `text_size` is
// in stage units.
void Prompts(Frame& frame, ImVec2 start, std::span<const Cue> cues, float text_size);
// A list written out at the call, which needs no memory of its own.
inline void Prompts(Frame& frame, ImVec2 start, std::initializer_list<Cue> cues, float text_size) {
  Prompts(frame, start, std::span<const Cue>(cues.begin(), cues.size()), text_size);
}

// The A key's picture at the right end of a selected list row, centred on its height: 38 from the
// end as a button's picture, moved left as a key's wider chip needs to end 10 inside the row. Gives
// the picture's left edge.
float RowKey(Frame& frame, const Rect& row);

// The width that `Prompts` gives the strip, drawing nothing.
float PromptsWidth(Frame& frame, std::span<const Cue> cues, float text_size);
inline float PromptsWidth(Frame& frame, std::initializer_list<Cue> cues, float text_size) {
  return PromptsWidth(frame, std::span<const Cue>(cues.begin(), cues.size()), text_size);
}

// A page's main action. True when it was clicked.
bool GreenButton(Frame& frame, const Rect& box, kit::Button button, std::string_view label,
                 std::string_view key = {});

}  // namespace varnok::menu

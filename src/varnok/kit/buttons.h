// Button pictures in the look of the player's controller or keyboard, and the prompts made of them.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <string_view>

#include "varnok/kit/rect.h"

namespace varnok::kit {

enum class Style { Xbox360, XboxSeries, PlayStation3, PlayStation5, SteamDeck, Keyboard };

enum class Button {
  A,
  B,
  X,
  Y,
  LB,
  RB,
  LT,
  RT,
  Start,
  Back,
  DPad,
  DPadUp,
  LeftStick,
  RightStick,
  // A key of the keyboard in every style, named by its label.
  Key,
};

// For a value of `vn_button_prompts`.
Style StyleFor(std::string_view setting, bool keyboard_forced);
std::string_view StyleName(Style style);

// Holds STYLE/BUTTON.png, and keyboard/LABEL.png. A picture that is missing once stays so.
void SetGlyphDir(const std::filesystem::path& folder);

// From the position's x and centred on its y: the game's art, else a picture file, else a drawn
// shape. Gives the width; only measures when `paint` is false or `draw` is null.
float Glyph(ImDrawList* draw, Style style, Button button, std::string_view key_label,
            ImVec2 position, float height, bool paint = true);

struct StripHit : Rect {
  bool hovered = false;
  bool clicked = false;
};

// A button picture and a text on a plate, from its top left. `text_size` is in stage units.
StripHit PromptStrip(ImDrawList* draw, ImVec2 position, float scale, Style style, Button button,
                     std::string_view key_label, std::string_view text, float text_size,
                     bool highlighted, bool paint = true);

}  // namespace varnok::kit

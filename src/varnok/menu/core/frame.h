#pragma once

#include <imgui.h>

#include "varnok/menu/core/input.h"
#include "varnok/menu/core/stage.h"

namespace varnok::menu {

class GameMenu;

// What a page, a pop-up or a widget gets for one frame.
struct Frame {
  bool MouseMoved() const { return io.MouseDelta.x != 0 || io.MouseDelta.y != 0; }
  // Whether the pointer has moved within the rectangle. One at rest leaves the selection to the
  // keys.
  bool PointsAt(const Rect& rect) const { return MouseMoved() && rect.Hovered(); }

  GameMenu& menu;
  ImDrawList* draw;
  ImGuiIO& io;
  Stage stage;
  // A click on a prompt adds to it, and whoever uses a press up may clear it.
  Input input;
  // ImGui's time in seconds, like every time of the menu that is a plain number.
  double now;
  // Set by a page that drew the play-test stamp in a place of its own, clear of its name card: the
  // menu then draws no second one over the page.
  bool stamped = false;
  // The page's `card_top`, for the cards over it.
  float card_top = 0;
};

}  // namespace varnok::menu

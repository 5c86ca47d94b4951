#pragma once

#include <cstdint>

#include "varnok/overlay/graphics_panel/canvas.h"
#include "varnok/overlay/graphics_panel/trial.h"

namespace varnok::panel {

// The panel's scrolling list of rows, worked with the arrow keys, the pad and the mouse.
class RowList {
 public:
  // `pressed` holds the pad's new presses.
  void Frame(const Canvas& canvas, const kit::Rect& area, uint16_t pressed, Trial& trial);

 private:
  void Scroll(const Canvas& canvas, const kit::Rect& area);
  void DrawRow(const Canvas& canvas, const kit::Rect& box, const Row& row, bool selected,
               const Trial& trial) const;

  // The first row that can be changed here comes next.
  int selected_ = 3;
  int scrolled_to_ = selected_;
  float scroll_ = 0;
};

}  // namespace varnok::panel

#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // Makes the rows' value texts anew when a flag, the frame rate or the selection has changed
  // since they were made: the rows are drawn in every frame, and their flags are read by name.
  void UpdateShown(const Trial& trial);
  void DrawRow(const Canvas& canvas, const kit::Rect& box, int index, const Trial& trial) const;

  // The first row that can be changed here comes next.
  int selected_ = 3;
  int scrolled_to_ = selected_;
  float scroll_ = 0;

  // By row, as drawn, with what they were made from.
  std::vector<std::string> shown_;
  uint64_t shown_flag_writes_ = 0;
  int shown_selected_ = -1;
  std::string shown_frame_rate_;
};

}  // namespace varnok::panel

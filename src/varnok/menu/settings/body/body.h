// The body of a settings tab in one frame: where its rows lie, and the steps that edit and draw
// them. Rectangles are in pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "varnok/menu/core/frame.h"
#include "varnok/menu/settings/row.h"

namespace varnok::menu {

// In stage units: the margin of both panels, a row's line and the band of a group's heading.
inline constexpr float kBodyMargin = 18;
inline constexpr float kLineHeight = 33;
inline constexpr float kHeadingHeight = 28;
inline constexpr float kRowTextSize = 13;

// The paper's shaded patches and its ruled lines.
inline constexpr ImU32 kPaperShade = 0xffb8d3dc;
inline constexpr ImU32 kPaperRule = 0xff9fbfc9;

// What the body keeps from frame to frame.
struct BodyState {
  bool on_preset_row = false;
  // The chip that A would use; -1 off the preset row.
  int preset_highlight = -1;
  // The label guards against rows that come and go during a drag.
  int slider_drag_row = -1;
  std::string slider_drag_label;
  // The cursor was moved from outside, and may be out of view.
  bool reveal_cursor = false;
};

struct PlacedRow {
  // The part that holds the label and the value.
  Rect Line() const;
  Rect SlotBox(int slot) const;
  int ChipCount() const;
  Rect ChipBox(int chip) const;
  // Without height; empty when the texts leave no room.
  std::optional<Rect> SliderTrack() const;

  const SettingRow& row;
  // All of it, with its preview and without its heading.
  Rect box;
  float scale;
  bool heading;
};

// From the top of `area` down, as far as they go.
std::vector<PlacedRow> PlaceRows(const SettingRows& rows, const Rect& area, float scale);
// The same into `placed`, whose memory a page keeps from frame to frame.
void PlaceRows(const SettingRows& rows, const Rect& area, float scale,
               std::vector<PlacedRow>& placed);
// A value as the cursor row shows it.
std::string WithArrows(std::string_view value);

// Acts on the frame's presses and clicks. `pointed` says that the mouse is on the visible part of
// the row.
void EditRow(Frame& frame, const PlacedRow& placed, bool pointed);

void DrawRow(Frame& frame, const PlacedRow& placed, bool cursor);
void DrawPreview(Frame& frame, const PlacedRow& placed);
void DrawHelp(Frame& frame, const SettingRow& row, const Rect& panel);

}  // namespace varnok::menu

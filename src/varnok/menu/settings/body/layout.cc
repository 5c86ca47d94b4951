/*
 * Stacks the rows of a tab from the top down and works out the boxes inside each one. PlaceRows
 * turns heights in stage units into pixels, and the methods of PlacedRow derive slots, chips and
 * track from the row's box when asked. Drawing and editing both ask these methods, so what is
 * clicked is what is seen. A PlacedRow refers to its SettingRow, so the rows must stay in place
 * for as long as the result is used.
 */
#include <algorithm>

#include "varnok/kit/kit.h"
#include "varnok/menu/settings/body/body.h"

namespace varnok::menu {
namespace {

float HeightOf(const SettingRow& row) {
  if (row.IsPresetRow()) return 58;
  switch (row.preview) {
    case SettingRow::Preview::kCrosshair:
      return kLineHeight + 132;
    case SettingRow::Preview::kMinimap:
      return kLineHeight + 112;
    default:
      return kLineHeight;
  }
}

}  // namespace

std::vector<PlacedRow> PlaceRows(const SettingRows& rows, const Rect& area, float scale) {
  std::vector<PlacedRow> placed;
  PlaceRows(rows, area, scale, placed);
  return placed;
}

void PlaceRows(const SettingRows& rows, const Rect& area, float scale,
               std::vector<PlacedRow>& placed) {
  placed.clear();
  placed.reserve(rows.size());
  std::string_view group;
  float y = area.min.y;
  for (const SettingRow& row : rows) {
    // The exchange stores this row's group and yields the one before. Groups A, A, B give headings
    // to the first and third rows; a group that returns after another gets its heading again.
    const bool heading = std::exchange(group, row.group) != row.group;
    if (heading) y += kHeadingHeight * scale;
    placed.push_back(
        {row, Rect::Sized({area.min.x, y}, {area.width(), HeightOf(row) * scale}), scale, heading});
    y = placed.back().box.max.y;
  }
}

std::string WithArrows(std::string_view value) { return "<   " + std::string(value) + "   >"; }

Rect PlacedRow::Line() const { return Rect::Sized(box.min, {box.width(), kLineHeight * scale}); }

Rect PlacedRow::SlotBox(int slot) const {
  constexpr float kGap = 6, kInset = 5;
  // A row without the controller's slot has room for wider ones.
  const float width = row.HasControllerSlot() ? 66 : 82;
  // Slots are laid out from the right margin. With five slots 66 wide, slot 3 has one to its
  // right, so its right edge is 18 + 72 = 90 units in from the box's edge.
  const int to_the_right = static_cast<int>(row.slots.size()) - 1 - slot;
  const float right = box.max.x - (kBodyMargin + to_the_right * (width + kGap)) * scale;
  return {{right - width * scale, box.min.y + kInset * scale}, {right, box.max.y - kInset * scale}};
}

int PlacedRow::ChipCount() const {
  // Custom is no chip when it is the last choice, since it can't be picked. The row must have at
  // least one choice, as `back()` needs one.
  return static_cast<int>(row.choices.size()) - (row.choices.back() == kCustomPreset);
}

Rect PlacedRow::ChipBox(int chip) const {
  const float gap = 8 * scale, margin = kBodyMargin * scale, inset = 10 * scale;
  // One gap is added because the last chip has none after it. At scale 1, a box 436 wide with four
  // chips gives (436 - 36 + 8) / 4 = 102, so chips of 94 with gaps of 8 fill the 400 exactly.
  const float pitch = (box.width() - 2 * margin + gap) / ChipCount();
  const float left = box.min.x + margin + chip * pitch;
  return {{left, box.min.y + inset}, {left + pitch - gap, box.max.y - inset}};
}

std::optional<Rect> PlacedRow::SliderTrack() const {
  // The column fits the widest value, so that the track keeps still under the mouse.
  float column = 0;
  // The current value is measured too, as its text may be wider than that of either end.
  for (float value : {row.min, row.max, row.value}) {
    column = std::max(column, kit::TextWidth(kit::GetFonts()->bold, kRowTextSize * scale,
                                             WithArrows(row.SliderText(value))));
  }
  const float left = box.min.x + 0.48f * box.width();
  const float right = box.max.x - (kBodyMargin + 16) * scale - column;
  if (right <= left) return std::nullopt;
  const float y = Line().centre().y;
  return Rect{{left, y}, {right, y}};
}

}  // namespace varnok::menu

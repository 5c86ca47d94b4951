/*
 * Turns a frame's keys, pad presses and mouse into a new selection and scroll offset, refreshes
 * the cached value texts, then draws the rows and steps the one that was asked for through Trial.
 * UpdateShown has to run before DrawRow, which reads those texts by index. Scrolling and drawing
 * both place rows with TopOf, so they agree on where a row lies. A step comes after its row is
 * drawn, so its new value shows in the next frame.
 */
#include "varnok/overlay/graphics_panel/row_list.h"

#include <algorithm>
#include <span>

#include "qor/cvar/flag.h"
#include "qor/input/gamepad_state.h"

namespace varnok::panel {
namespace {

using namespace qor::input;

constexpr float kRowHeight = 24;
constexpr float kSectionHeight = 22;

bool StartsSection(int index) {
  return index == 0 || Rows()[index].section != Rows()[index - 1].section;
}

// From the top of the unscrolled list.
float TopOf(int index) {
  // The row's own heading is counted too, so the result lies below it: row 0 is at 22, and row 1,
  // which starts the second section, at 24 + 2 * 22 = 68.
  float top = index * kRowHeight;
  for (int i = 0; i <= index; ++i) top += StartsSection(i) ? kSectionHeight : 0;
  return top;
}

}  // namespace

void RowList::Frame(const Canvas& canvas, const kit::Rect& area, uint16_t pressed, Trial& trial) {
  const auto asked = [pressed](ImGuiKey key, uint16_t buttons) {
    return ImGui::IsKeyPressed(key) || (pressed & buttons);
  };
  const int count = Rows().size();
  const int move =
      asked(ImGuiKey_DownArrow, kButtonDpadDown) - asked(ImGuiKey_UpArrow, kButtonDpadUp);
  const bool left = asked(ImGuiKey_LeftArrow, kButtonDpadLeft),
             right = asked(ImGuiKey_RightArrow, kButtonDpadRight | kButtonA);
  // Adding count first keeps the remainder from going negative: up from row 0 of 20 gives (0 + 20
  // - 1) % 20 = 19.
  selected_ = (selected_ + count + move) % count;
  Scroll(canvas, area);
  UpdateShown(trial);

  const kit::Rect clip = canvas.OnScreen(area);
  canvas.draw()->PushClipRect(clip.min, clip.max);
  for (int index = 0; index < count; ++index) {
    const Row& row = Rows()[index];
    const float top = area.min.y + TopOf(index) - scroll_;
    if (StartsSection(index)) {
      canvas.Rule(area.min.x + 12, area.max.x - 12, top - 21, Rgb(kGold, 64));
      canvas.Text({area.min.x + 12, top - 20}, 13, kGold, row.section);
    }
    const kit::Rect box{{area.min.x + 4, top}, {area.max.x - 4, top + kRowHeight}};
    // A row that is scrolled out lies under the header or the buttons.
    const bool hovered = canvas.Hovered(area) && canvas.Hovered(box);
    // The pointer must move to select. One at rest over the list would otherwise take the
    // selection back from the arrow keys in the next frame.
    if (hovered && ImGui::GetIO().MouseDelta != ImVec2() && selected_ != index) {
      selected_ = index;
      UpdateShown(trial);
    }
    const bool selected = index == selected_;
    DrawRow(canvas, box, index, trial);

    const bool down =
        (selected && left) || (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right));
    const bool up =
        (selected && right) || (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left));
    // No steps while comparing, since EndCompare lays the stashed trial values over the rows they
    // belong to.
    if ((down || up) && !row.next_start && !trial.comparing()) trial.Step(row, down ? -1 : +1);
  }
  canvas.draw()->PopClipRect();
}

void RowList::Scroll(const Canvas& canvas, const kit::Rect& area) {
  // The list follows the selection once after it moves, so the wheel can then scroll the selected
  // row out of view.
  if (std::exchange(scrolled_to_, selected_) != selected_) {
    const float top = TopOf(selected_);
    // The min leaves room for a heading above the row, the max brings its lower edge in. In an
    // area 300 high, row 10 with its top at 328 scrolls the list to 328 + 24 - 300 = 52.
    scroll_ = std::max(std::min(scroll_, top - kSectionHeight), top + kRowHeight - area.height());
  }
  if (canvas.Hovered(area)) scroll_ -= ImGui::GetIO().MouseWheel * 2 * kRowHeight;
  const float content_height = TopOf(Rows().size() - 1) + kRowHeight;
  // A list shorter than the area makes the inner result negative; the outer max then holds it at
  // the top.
  scroll_ = std::max(0.0f, std::min(scroll_, content_height - area.height()));
}

void RowList::UpdateShown(const Trial& trial) {
  const std::span<const Row> rows = Rows();
  // The table must hold this row, as the result is used unchecked. Its value is no flag, so it is
  // compared on its own beside the count of flag writes.
  const Row& frame_rate = *std::ranges::find(rows, kFrameRate, &Row::name);
  const uint64_t flag_writes = qor::cvar::FlagWrites();
  const std::string rate = trial.Current(frame_rate);
  if (shown_.size() == rows.size() && shown_flag_writes_ == flag_writes &&
      shown_selected_ == selected_ && shown_frame_rate_ == rate) {
    return;
  }
  shown_.resize(rows.size());
  for (size_t index = 0; index < rows.size(); ++index) {
    const Row& row = rows[index];
    std::string& value = shown_[index];
    value = ValueText(row, &row == &frame_rate ? rate : trial.Current(row));
    if (row.next_start) {
      value += "  (next start)";
    } else if (static_cast<int>(index) == selected_) {
      value = "<  " + value + "  >";
    }
  }
  shown_flag_writes_ = flag_writes;
  shown_selected_ = selected_;
  shown_frame_rate_ = rate;
}

void RowList::DrawRow(const Canvas& canvas, const kit::Rect& box, int index,
                      const Trial& trial) const {
  const Row& row = Rows()[index];
  if (index == selected_) canvas.Fill(box, Rgb(kGreen, 115));
  canvas.Text(box.min + ImVec2(10, 2), 15, row.next_start ? kDisabled : kText, row.label);
  const uint32_t colour = trial.IsChanged(row) ? kAmber : row.next_start ? kDisabled : kBrightGreen;
  canvas.TextEndingAt({box.max.x - 10, box.min.y + 2}, 15, colour, shown_[index]);
}

}  // namespace varnok::panel

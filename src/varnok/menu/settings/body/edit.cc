// What presses and clicks do to the cursor row.
#include <algorithm>
#include <cmath>

#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/body/body.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// Turns one frame's input into calls of the row's own callbacks. `clicked_` already includes
// `pointed_`, so a click beside the row's visible part does nothing here.
class RowEditor {
 public:
  RowEditor(Frame& frame, const PlacedRow& placed, bool pointed)
      : frame_(frame),
        placed_(placed),
        row_(placed.row),
        state_(frame.menu.State<BodyState>()),
        pointed_(pointed),
        clicked_(pointed && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {}

  void Run() {
    // Bindings are tested before plain actions because they have an `action` too, which
    // EditBinding runs on A.
    if (row_.IsBinding()) {
      EditBinding();
    } else if (row_.IsPresetRow()) {
      EditPreset();
    } else if (row_.action) {
      if (frame_.input.a || clicked_) Open();
    } else if (row_.slider) {
      StepSlider();
      DragSlider();
    } else if (row_.on_choice && !row_.choices.empty()) {
      CycleChoice();
    }
  }

 private:
  void Log(std::string_view what) const {
    // The clamp keeps a tab number outside the range from indexing past the names.
    const int tab = std::clamp(frame_.menu.settings_view.tab, 0, SettingsView::kTabCount - 1);
    QOR_LOG_INFO("VN settings: {} / {} {}", settings_page::kTabNames[tab], row_.label, what);
  }

  void Open() {
    Log("opened");
    row_.action();
  }

  void Choose(int choice) {
    Log("-> " + row_.choices[choice]);
    row_.on_choice(choice);
  }

  void CycleChoice() {
    const Input& input = frame_.input;
    const int step = input.left ? -1 : input.right || input.a || clicked_ ? 1 : 0;
    const int count = static_cast<int>(row_.choices.size());
    // Adding `count` keeps the remainder from going negative: a step left from choice 0 of 3 gives
    // (0 - 1 + 3) % 3 = 2.
    if (step != 0) Choose((row_.choice + step + count) % count);
  }

  void EditBinding() {
    for (int slot = 0; clicked_ && slot < std::ssize(row_.slots); ++slot) {
      if (!placed_.SlotBox(slot).Hovered()) continue;
      Log(fmt::format("slot {} waits for a press", slot + 1));
      // A clicked slot ends the frame's work on this row, so a step or A in the same frame is
      // dropped.
      return row_.on_slot(slot);
    }
    if (const int step = frame_.input.Horizontal()) row_.on_slot_step(step);
    if (frame_.input.a) row_.action();
  }

  void EditPreset() {
    int& highlight = state_.preset_highlight;
    for (int chip = 0; pointed_ && chip < placed_.ChipCount(); ++chip) {
      if (!placed_.ChipBox(chip).Hovered()) continue;
      // A resting mouse leaves the highlight alone; otherwise it would undo each step made with
      // left and right while it lay on a chip.
      if (frame_.MouseMoved() || clicked_) highlight = chip;
      if (clicked_) return Choose(chip);
    }
    if (const int step = frame_.input.Horizontal()) {
      // Stops at the ends where CycleChoice wraps. From -1, a step either way lands on chip 0.
      highlight = std::clamp(highlight + step, 0, placed_.ChipCount() - 1);
      Log(fmt::format("highlight {} (in use: {})", row_.choices[highlight], row_.ValueText()));
    }
    if (frame_.input.a) Choose(highlight);
  }

  void Slide(float value, std::string_view note) {
    // Adding zero turns a negative zero into the plain one.
    value = std::clamp(value, row_.min, row_.max) + 0.0f;
    Log(fmt::format("-> {}{}", row_.SliderText(value), note));
    row_.on_slide(value);
  }

  void StepSlider() {
    // Steps from the current value without rounding; Slide clamps the result to the row's range.
    if (const int steps = frame_.input.Horizontal()) Slide(row_.value + steps * row_.step, "");
  }

  void DragSlider() {
    const std::optional<Rect> track = placed_.SliderTrack();
    if (!track) return;
    const float x = frame_.io.MousePos.x, reach = 12 * placed_.scale;
    // A drag may begin up to 12 units beyond either end, so that the knob can be caught at the
    // extremes. The click must be on the row's line, not on its preview.
    if (clicked_ && placed_.Line().Hovered() && x >= track->min.x - reach &&
        x <= track->max.x + reach) {
      state_.slider_drag_row = frame_.menu.row;
      state_.slider_drag_label = row_.label;
    }
    // Row number and label must both match, or a row that has moved into this place would take
    // over the drag.
    if (state_.slider_drag_row != frame_.menu.row || state_.slider_drag_label != row_.label) return;
    // ImGui reports a missing mouse as a huge negative position, which would pull the slider to
    // its minimum.
    if (!ImGui::IsMousePosValid()) return;

    const float share = std::clamp((x - track->min.x) / track->width(), 0.0f, 1.0f);
    // Snaps to multiples of the step counted from zero: from 50 to 150 by 5, a share of 0.33 gives
    // 83, and 83 / 5 rounds to 17, so 85.
    const float value = std::round(std::lerp(row_.min, row_.max, share) / row_.step) * row_.step;
    // A mouse held still gives the same value each frame; the quarter step absorbs rounding errors
    // and spares `on_slide` the repeats.
    if (std::abs(value - row_.value) > row_.step / 4) Slide(value, " (mouse)");
  }

  Frame& frame_;
  const PlacedRow& placed_;
  const SettingRow& row_;
  BodyState& state_;
  const bool pointed_;
  const bool clicked_;
};

}  // namespace

// Disabled rows are turned away here, so the editor's methods need not test for them.
void EditRow(Frame& frame, const PlacedRow& placed, bool pointed) {
  if (!placed.row.disabled) RowEditor(frame, placed, pointed).Run();
}

}  // namespace varnok::menu

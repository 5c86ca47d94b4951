// The look of a row.
#include <algorithm>
#include <cmath>

#include "qor/base/text.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/body/body.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/widgets/prompts.h"

namespace varnok::menu {
namespace {

// Paints one row, back to front: Run lays the cursor's green ground and red edge first, and the
// texts, boxes and slider go over them. The members refer to the caller's frame and placed row, so
// a painter must not outlive the DrawRow call that makes it.
class RowPainter {
 public:
  RowPainter(Frame& frame, const PlacedRow& placed, bool cursor)
      : frame_(frame),
        draw_(frame.draw),
        fonts_(*kit::GetFonts()),
        placed_(placed),
        row_(placed.row),
        box_(placed.box),
        s_(placed.scale),
        cursor_(cursor) {}

  void Run() {
    // The heading lies above `box_`, in the band that PlaceRows left free, so the cursor's fill
    // does not cover it.
    if (placed_.heading) Heading();
    if (cursor_) {
      kit::Fill(draw_, box_, kit::kGreen);
      kit::Fill(draw_, Rect::Sized(box_.min, {5 * s_, box_.height()}), kit::kStampRed);
    }
    // Chips fill the whole width of a preset row, so it returns before the label and the value,
    // which would land on top of them.
    if (row_.IsPresetRow()) return Chips();
    Label();
    // Slots stand at the right edge, where Value would write, so a binding row ends here.
    if (row_.IsBinding()) return Slots();
    Value();
    if (row_.slider) SliderBar();
    if (row_.preview != SettingRow::Preview::kNone) DrawPreview(frame_, placed_);
  }

 private:
  float Left() const { return box_.min.x + kBodyMargin * s_; }
  float Right() const { return box_.max.x - kBodyMargin * s_; }
  // Where text of that size begins to be centred on the row's line.
  float TextTop(float size) const { return placed_.Line().centre().y - size / 2; }
  // On the cursor row the ink is cream whatever `live` says, because it stands on green and not on
  // paper.
  ImU32 Ink(bool live) const { return cursor_ ? kit::kCream : live ? kit::kInk : kit::kInkSoft; }

  void Heading() {
    kit::Spaced(draw_, fonts_.caption, 10 * s_, {Left(), box_.min.y - 19 * s_}, kit::kInkFaint,
                qor::ToUpper(row_.group), 2 * s_);
    const float y = box_.min.y - 3 * s_;
    draw_->AddLine({Left(), y}, {Right(), y}, kPaperRule);
    if (!row_.IsBinding()) return;
    // Index of the first keyboard slot, counted back from the end: five slots give 1, so slot 0 is
    // the controller's, 1 and 2 the keyboard's, 3 and 4 the mouse's. Four slots give 0. The
    // maximum keeps a shorter row from giving a negative index.
    const int keys = std::max(static_cast<int>(row_.slots.size()) - 4, 0);
    if (row_.HasControllerSlot()) ColumnName("CONTROLLER", 7, 0, 0);
    ColumnName("KEYBOARD", 8, keys, keys + 1);
    ColumnName("MOUSE", 8, keys + 2, keys + 3);
  }

  void ColumnName(std::string_view name, float size, int first_slot, int last_slot) {
    // The name is centred over the span from the first slot's left edge to the last slot's right
    // edge, so one slot or two work alike.
    const float middle = (placed_.SlotBox(first_slot).min.x + placed_.SlotBox(last_slot).max.x) / 2;
    const float width = kit::SpacedWidth(fonts_.caption, size * s_, name, s_);
    // Subtracting the text size as well puts names of different sizes on a common lower edge, 9
    // units above the row.
    kit::Spaced(draw_, fonts_.caption, size * s_,
                {middle - width / 2, box_.min.y - (9 + size) * s_}, kit::kInkFaint, name, s_);
  }

  void Label() {
    const float size = kRowTextSize * s_;
    const bool clipped = row_.HasControllerSlot();
    // A long label is cut off where the first slot begins instead of running in beneath it. The
    // push and the pop hang on the same flag, so the clip stack stays balanced.
    if (clipped) draw_->PushClipRect(box_.min, {placed_.SlotBox(0).min.x, box_.max.y}, true);
    kit::Text(draw_, fonts_.plain, size, {Left(), TextTop(size)}, Ink(!row_.disabled), row_.label);
    if (clipped) draw_->PopClipRect();
  }

  void Value() {
    const float size = kRowTextSize * s_;
    const std::string text =
        cursor_ && row_.IsEditable() ? WithArrows(row_.ValueText()) : row_.ValueText();
    // The text ends at the right margin, so the arrows of the cursor row push the value itself to
    // the left.
    const float left = Right() - kit::TextWidth(fonts_.bold, size, text);
    // A disabled value keeps its soft ink even under the cursor, where the label turns cream.
    const ImU32 colour = row_.disabled ? kit::kInkSoft : Ink(row_.IsEditable());
    kit::Text(draw_, fonts_.bold, size, {left, TextTop(size)}, colour, text);
    // Placed from the measured `left`, so the mark moves along with the width of the value.
    if (StartChanged(frame_.menu, row_.restart_key)) RestartMark(left - 14 * s_);
  }

  void RestartMark(float right) {
    constexpr std::string_view kMark = "NEXT START";
    const float size = 8.75f * s_, spacing = 1.5f * s_;
    const float left = right - kit::SpacedWidth(fonts_.caption, size, kMark, spacing);
    kit::Spaced(draw_, fonts_.caption, size, {left, TextTop(size)},
                cursor_ ? kit::kCream : kit::kStampRed, kMark, spacing);
  }

  void SliderBar() {
    const std::optional<Rect> track = placed_.SliderTrack();
    if (!track) return;
    // The lower bound on the divisor avoids a division by zero when both ends are equal. From 50
    // to 150, a value of 75 gives 0.25, a quarter of the way along.
    const float share = (row_.value - row_.min) / std::max(row_.max - row_.min, 1e-6f);
    const ImVec2 knob(std::lerp(track->min.x, track->max.x, share), track->min.y);
    // Half sizes around a track that has no height of its own: the bar becomes 3 units thick, the
    // knob 5 wide and 14 high.
    const ImVec2 half_track(0, 1.5f * s_), half_knob(2.5f * s_, 7 * s_);
    kit::Fill(draw_, {track->min - half_track, track->max + half_track},
              cursor_ ? kit::WithAlpha(kit::kWhite, 0x5a) : kPaperRule);
    // Covers the bar from its start to the middle of the knob; the knob is drawn last and hides
    // the joint.
    kit::Fill(draw_, {track->min - half_track, knob + half_track}, Ink(!row_.disabled));
    kit::Fill(draw_, {knob - half_knob, knob + half_knob}, Ink(true));
  }

  void Slots() {
    for (int slot = 0; slot < std::ssize(row_.slots); ++slot) {
      const Rect box = placed_.SlotBox(slot);
      const bool highlighted = cursor_ && slot == row_.slot;
      const bool lit = highlighted || box.Hovered();
      const bool captured = slot == row_.capture_slot;
      // A slot that waits for a press is red even while it is lit, as the capture is tested first.
      kit::Fill(draw_, box, captured ? kit::kStampRed : lit ? kit::kPaperLight : kPaperShade);
      kit::Outline(draw_, box, highlighted ? kit::kStampRed : kit::kPaperEdge);
      if (captured) {
        SlotText(box, "PRESS...", kit::kCream);
      } else if (row_.slots[slot].empty()) {
        SlotText(box, "-", kit::kInkSoft);
      } else {
        SlotText(box, row_.slots[slot], kit::kInk);
      }
    }
  }

  // A long name shrinks to stay in its box.
  void SlotText(const Rect& box, std::string_view text, ImU32 colour) {
    // At scale 1 a box 66 wide leaves 62 for the text; a name that measures 80 is then drawn at 12
    // * 62 / 80 = 9.3 instead of 12. A name that fits keeps its size.
    const float natural = kit::TextWidth(fonts_.bold, 12 * s_, text);
    const float width = std::min(natural, box.width() - 4 * s_);
    const float size = width < natural ? 12 * s_ * width / natural : 12 * s_;
    kit::Text(draw_, fonts_.bold, size, box.centre() - ImVec2(width, size) / 2, colour, text);
  }

  void Chips() {
    // The highlight comes from BodyState, where EditPreset moves it, and is separate from
    // `row_.choice`, the preset in use.
    const int highlight = frame_.menu.State<BodyState>().preset_highlight;
    for (int chip = 0; chip < placed_.ChipCount(); ++chip) {
      PresetChip(placed_.ChipBox(chip), row_.choices[chip], chip == row_.choice, chip == highlight);
    }
  }

  void PresetChip(const Rect& box, std::string_view name, bool in_use, bool highlighted) {
    // The fill puts use before highlight and the outline puts highlight before use, so a chip that
    // is both still shows both.
    kit::Fill(draw_, box, in_use ? kit::kPlate : highlighted ? kit::kPaperLight : kPaperShade);
    kit::Outline(draw_, box, highlighted ? kit::kStampRed : in_use ? kit::kPlate : kit::kPaperEdge);

    const float size = 13.75f * s_;
    float left = box.centre().x - kit::TextWidth(fonts_.bold, size, name) / 2;
    if (highlighted && !in_use) {
      // The picture and the name are centred together.
      const float picture = AcceptPicture({}, /*paint=*/false) + 7 * s_;
      // `left` is where the name alone would start. For a name 60 wide and a picture of 24 with
      // its gap, the picture starts 42 left of the centre and the name 18, which centres the 84 of
      // the pair.
      AcceptPicture({left - picture / 2, box.centre().y}, /*paint=*/true);
      left += picture / 2;
    }
    kit::Text(draw_, fonts_.bold, size, {left, box.centre().y - size / 2},
              in_use ? kit::kChalk : kit::kInk, name);
  }

  // One call serves for measuring and painting, so the width that the name makes room for belongs
  // to the very picture that is drawn.
  float AcceptPicture(ImVec2 position, bool paint) {
    return kit::Glyph(draw_, PromptStyle(frame_.menu), kit::Button::A, KeyCaption(kit::Button::A),
                      position, 17 * s_, paint);
  }

  Frame& frame_;
  ImDrawList* const draw_;
  const kit::Fonts& fonts_;
  const PlacedRow& placed_;
  const SettingRow& row_;
  const Rect& box_;
  const float s_;
  const bool cursor_;
};

}  // namespace

void DrawRow(Frame& frame, const PlacedRow& placed, bool cursor) {
  RowPainter(frame, placed, cursor).Run();
}

}  // namespace varnok::menu

/*
 * Maps a layout of fixed height onto a window of any size. Boxes, positions and text sizes come in
 * as panel units and are multiplied by one scale on their way to ImGui, while the mouse and
 * measured widths are divided by it on their way back. Callers can thus lay out, draw and test for
 * clicks with the same box.
 */
#pragma once

#include <string_view>

#include "varnok/kit/fonts.h"
#include "varnok/kit/rect.h"
#include "varnok/kit/text.h"
#include "varnok/overlay/style.h"

namespace varnok::panel {

// As 0xRRGGBB.
inline constexpr uint32_t kBackground = 0x12160E, kText = 0xE8E2CC, kBright = 0xF1EAD3,
                          kDim = 0xCFC6A8, kDisabled = 0x969280, kGold = 0xC9B77A,
                          kGreen = 0x5D8A32, kBrightGreen = 0x8FB34F, kAmber = 0xE8C46A;

// Draws in the panel's own units, of which the window is 720 high.
class Canvas {
 public:
  // A window of 1920 by 1080 gives a scale of 1.5 and a width of 1280 units.
  explicit Canvas(ImVec2 display) : scale_(display.y / kHeight), width_(display.x / scale_) {}

  static constexpr float kHeight = 720;
  float width() const { return width_; }
  ImDrawList* draw() const { return draw_; }

  kit::Rect OnScreen(const kit::Rect& box) const { return {box.min * scale_, box.max * scale_}; }
  ImVec2 Mouse() const { return ImGui::GetIO().MousePos / scale_; }
  bool Hovered(const kit::Rect& box) const {
    // Without clipping, since the drawing goes to the foreground list and not into an ImGui
    // window.
    return ImGui::IsMouseHoveringRect(box.min * scale_, box.max * scale_, /*clip=*/false);
  }
  bool Clicked(const kit::Rect& box, ImGuiMouseButton button = ImGuiMouseButton_Left) const {
    return Hovered(box) && ImGui::IsMouseClicked(button);
  }

  void Fill(const kit::Rect& box, ImU32 colour) const { kit::Fill(draw_, OnScreen(box), colour); }
  void Outline(const kit::Rect& box, ImU32 colour) const {
    kit::Outline(draw_, OnScreen(box), colour, scale_);
  }
  void Line(ImVec2 from, ImVec2 to, ImU32 colour, float thickness) const {
    draw_->AddLine(from * scale_, to * scale_, colour, thickness * scale_);
  }
  // A level line one pixel thick.
  void Rule(float left, float right, float y, ImU32 colour) const {
    // Line() multiplies by the scale, which this division cancels.
    Line({left, y}, {right, y}, colour, 1 / scale_);
  }

  float TextWidth(float size, std::string_view text) const {
    // Measured at the size on screen, as Text() draws it, and in the plain font only.
    return kit::TextWidth(kit::GetFonts()->plain, size * scale_, text) / scale_;
  }
  void Text(ImVec2 position, float size, uint32_t rgb, std::string_view text,
            ImFont* font = kit::GetFonts()->plain) const {
    kit::Text(draw_, font, size * scale_, position * scale_, Rgb(rgb), text);
  }
  void TextEndingAt(ImVec2 position, float size, uint32_t rgb, std::string_view text) const {
    Text(position - ImVec2(TextWidth(size, text), 0), size, rgb, text);
  }

 private:
  ImDrawList* const draw_ = ImGui::GetForegroundDrawList();
  // Must stay ahead of width_, whose initialiser reads it.
  const float scale_;
  const float width_;
};

}  // namespace varnok::panel

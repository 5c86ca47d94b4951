// The panel that explains the cursor row.
#include <fmt/format.h>

#include "qor/base/text.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/body/body.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// Writes from the top of the panel down.
class HelpWriter {
 public:
  // `at_` starts inside the margin and moves down with each piece written, so the order of the
  // calls is the order on the panel.
  HelpWriter(Frame& frame, const Rect& panel)
      : draw_(frame.draw),
        s_(frame.stage.scale),
        at_(panel.min + frame.stage.By(kBodyMargin, kBodyMargin)),
        width_(panel.width() - 2 * kBodyMargin * s_) {}

  void Title(std::string_view text) {
    kit::Spaced(draw_, kit::GetFonts()->caption, 10 * s_, at_, kit::kInkFaint, qor::ToUpper(text),
                2 * s_);
    // A fixed advance, which suits a title of one line: the text is not wrapped.
    at_.y += 20 * s_;
  }

  void Paragraph(std::string_view text) {
    // The advance is what Wrapped returns, so a longer text pushes down whatever follows.
    at_.y += kit::Wrapped(draw_, kit::GetFonts()->plain, 13.25f * s_, at_, kit::kInk, text, width_);
    at_.y += kGap * s_;
  }

  void Note(std::string_view text) {
    ImFont* font = kit::GetFonts()->plain;
    const ImVec2 padding(13 * s_, 10 * s_);
    const float size = 12 * s_, wrap_width = width_ - 2 * padding.x;
    // The height is measured before anything is drawn, because the shade must lie under the text
    // and yet fit it. Measuring and drawing must use the same font, size and wrap width, or the
    // text would leave its box.
    const float height = kit::WrappedHeight(font, size, text, wrap_width) + 2 * padding.y;
    kit::Fill(draw_, Rect::Sized(at_, {width_, height}), kPaperShade);
    kit::Fill(draw_, Rect::Sized(at_, {3 * s_, height}), kit::kStampRed);
    kit::Wrapped(draw_, font, size, at_ + padding, kit::kInk, text, wrap_width);
    at_.y += height + kGap * s_;
  }

 private:
  static constexpr float kGap = 14;

  ImDrawList* const draw_;
  const float s_;
  ImVec2 at_;
  const float width_;
};

void WritePresetState(HelpWriter& help, const GameMenu& menu) {
  // A negative index stands for no listed preset and must be tested before it is used on the list.
  const int preset = CurrentGraphicsPreset(menu);
  help.Title(
      fmt::format("PRESET: {}", preset < 0 ? kCustomPreset : GraphicsPresets()[preset].name));
  // The note depends on a preset to go back to, not on the current one being Custom; its key
  // follows the device used last.
  if (const std::string stored = PresetToGoBackTo(menu); !stored.empty()) {
    help.Note(fmt::format("A changed row made the preset Custom. {} puts the {} preset back.",
                          menu.input.keyboard_last() ? "F" : "X", stored));
  }
}

}  // namespace

void DrawHelp(Frame& frame, const SettingRow& row, const Rect& panel) {
  HelpWriter help(frame, panel);
  help.Title(row.label);
  help.Paragraph(row.help);
  if (!row.disabled_note.empty()) help.Note(row.disabled_note);
  // Written last, so the preset's state stands below the row's own help and note.
  if (ShowsGraphics(frame.menu.settings_view)) WritePresetState(help, frame.menu);
}

}  // namespace varnok::menu

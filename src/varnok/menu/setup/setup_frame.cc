// The frame that steps 3 to 9 of the setup draw around their content.
#include <fmt/format.h>

#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

// The top byte of an ImU32 is its alpha: 0xcc is 204 of 255, so a fifth of the backdrop shows
// through the panel. The edge and the divider share one colour at the much fainter 0x1e and 0x14.
constexpr ImU32 kPanelFill = 0xcc0b0f0d;
constexpr ImU32 kPanelEdge = 0x1ed3eaf1;
constexpr ImU32 kDivider = 0x14d3eaf1;
constexpr float kRowHeight = 40;

enum class StepLook { kDone, kCurrent, kAhead };

struct StepColours {
  ImU32 digit;
  ImU32 title;
  ImU32 subtitle;
};

constexpr StepColours ColoursOf(StepLook look) {
  switch (look) {
    case StepLook::kDone:
      return {kit::kCream, kit::kLinen, kit::kKhaki};
    case StepLook::kCurrent:
      return {kit::kInk, kit::kInk, kit::kInkFaint};
    default:
      return {kit::kKhaki, kit::kKhaki, kit::kKhaki};
  }
}

void StepRow(Frame& frame, int step, StepLook look) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  // Steps count from 1 and rows are 40 stage units high, so step 1 spans 171 to 211 and step 9
  // spans 491 to 531. That has to stay above the notes which `StepList` puts at 614.
  const float top = 171 + kRowHeight * static_cast<float>(step - 1);
  const Rect row = stage.Box(48, top, 400, top + kRowHeight);
  if (look == StepLook::kCurrent) {
    kit::PaperArt(frame.draw, row);
    // Drawn after the paper, which would otherwise cover it.
    kit::Fill(frame.draw, Rect::Sized(row.min, {5 * s, row.height()}), kit::kStampRed);
  }
  // The height is one real pixel, not multiplied by `s`, so the line stays equally thin at every
  // scale.
  kit::Fill(frame.draw, {{row.min.x, row.max.y - 1}, row.max}, kDivider);

  const Rect box = Rect::Sized(stage.At(68, top + 10), stage.By(20, 20));
  if (look == StepLook::kDone) {
    kit::Fill(frame.draw, box, kit::kGreen);
  } else {
    kit::Outline(frame.draw, box, look == StepLook::kCurrent ? kit::kInk : kit::kKhaki);
  }
  const StepColours colours = ColoursOf(look);
  const std::string digit = std::to_string(step);
  const float digit_width = kit::TextWidth(fonts.bold, 11.5f * s, digit);
  kit::Text(frame.draw, fonts.bold, 11.5f * s,
            {box.centre().x - digit_width / 2, box.min.y + 2.5f * s}, colours.digit, digit);
  // The index is not checked, so `step` must lie from 1 to `kSetupSteps`; the loop in `StepList`
  // keeps to that.
  const SetupRow& texts = kSetupRows[step - 1];
  kit::GameText(frame.draw, kit::GameFont::HeadlineMedium, 12 * s, stage.At(100, top + 8),
                colours.title, texts.title);
  kit::Spaced(frame.draw, fonts.caption, 7.5f * s, stage.At(100, top + 26), colours.subtitle,
              texts.subtitle, 1.2f * s);
}

void StepList(Frame& frame, int current) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect panel = stage.Box(48, 93, 400, 650);
  kit::Fill(frame.draw, panel, kPanelFill);
  kit::Outline(frame.draw, panel, kPanelEdge);
  kit::Spaced(frame.draw, fonts.caption, 10 * s, stage.At(68, 109), kit::kKhaki,
              "FIRST START · ABOUT TWO MINUTES", 2 * s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 30 * s, stage.At(68, 125), kit::kCream,
                "SETUP");
  for (int step = 1; step <= kSetupSteps; ++step) {
    // With `current` at 3, rows 1 and 2 are done, row 3 is current and rows 4 to 9 are ahead.
    const StepLook look = step < current    ? StepLook::kDone
                          : step == current ? StepLook::kCurrent
                                            : StepLook::kAhead;
    StepRow(frame, step, look);
  }
  kit::Spaced(frame.draw, fonts.caption, 8.75f * s, stage.At(68, 614), kit::kKhaki,
              "NOTHING IS SENT ANYWHERE.", 1.5f * s);
  kit::Spaced(frame.draw, fonts.caption, 8.75f * s, stage.At(68, 628), kit::kKhaki,
              "NO GAME FILES ARE INCLUDED.", 1.5f * s);
}

}  // namespace

// Later drawing lies over earlier drawing, so the backdrop comes first and the caller adds its
// content after this returns. `strip` is only measured here; the caller draws the prompts itself,
// at `kSetupStripX`.
SetupPanel SetupFrame(Frame& frame, int step, std::span<const Cue> strip) {
  const Stage& stage = frame.stage;
  MenuBackdrop(frame);
  kit::Brand(frame.draw, stage.At(40, 28), stage.scale);
  kit::StepBar(frame.draw, stage.At(1240, 34), stage.scale, step, kSetupSteps);
  StepList(frame, step);
  const SetupPanel panel = stage.Box(427, 93, 1232, 650);
  kit::PaperArt(frame.draw, panel);
  // `PromptsWidth` is in pixels and the foot wants stage units, hence the division: 300 pixels at
  // scale 1.5 are 200 units, which ends the strip at 248. An empty strip gives 0 and keeps no
  // room.
  const float strip_end =
      strip.empty() ? 0 : kSetupStripX + PromptsWidth(frame, strip, kSetupStripText) / stage.scale;
  MenuFoot(frame, /*stamp=*/true, /*content_bottom=*/650, strip_end);
  return panel;
}

std::string SetupKicker(int step) {
  // Both ends are clamped, so no step reads outside the array. Step 9 finds the empty last entry,
  // which drops the "NEXT" part and leaves "STEP 9 OF 9".
  const std::string_view next = step < 2              ? kSetupNext.front()
                                : step <= kSetupSteps ? kSetupNext[step - 1]
                                                      : kSetupNext.back();
  return fmt::format("STEP {} OF {}{}", step, kSetupSteps,
                     next.empty() ? "" : fmt::format(" · NEXT: {}", next));
}

float SetupTitle(Frame& frame, const SetupPanel& panel, int step, std::string_view title,
                 std::string_view introduction) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const ImVec2 corner = panel.min;
  kit::Spaced(frame.draw, fonts.caption, 10 * s, corner + ImVec2(24 * s, 18 * s), kit::kInkFaint,
              SetupKicker(step), 2 * s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 26 * s, corner + ImVec2(24 * s, 34 * s),
                kit::kInk, title);
  float y = corner.y + 72 * s;
  if (!introduction.empty()) {
    // `Wrapped` gives the height of the text it drew, so a longer introduction pushes the step's
    // content down. Without one, content starts 72 units below the panel's top.
    y += kit::Wrapped(frame.draw, fonts.plain, 14.25f * s, {corner.x + 24 * s, y}, kit::kInk,
                      introduction, panel.width() - 48 * s) +
         10 * s;
  }
  return y;
}

}  // namespace varnok::menu

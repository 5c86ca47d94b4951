/*
 * Shows a question on a tilted sheet of paper above a veil and gives the answer in the frame in
 * which one is chosen. Veil, card and buttons are drawn in that order, so that each lies over the
 * one before. Nothing is kept here between frames but the focus, which lives in the menu.
 */
#include "varnok/menu/widgets/question.h"

#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

void QuestionSheet(Frame& frame, const Rect& card, std::string_view title, std::string_view body) {
  const Stage& stage = frame.stage;
  const float s = stage.scale, width = 440 * s;
  // Held in a named object until the function ends, so that the turn covers the sheet and both
  // texts, but not the buttons, which are drawn after the return.
  const kit::Turn lean(frame.draw, card.centre(), -0.4f);
  TapedSheet(frame, card);
  kit::Heading(frame.draw, 40 * s, card.min + stage.By(30, 28), kit::kInk, title, 1.5f * s, width);
  kit::Wrapped(frame.draw, kit::GetFonts()->plain, 18 * s, card.min + stage.By(30, 84),
               kit::kInkBody, body, width);
}

}  // namespace

Rect CardBox(const Frame& frame, float left, float top, float right, float bottom) {
  // Both edges move by the same amount, so the height stays: a card from 230 to 470 with a
  // `card_top` of 150 moves by -80, to 150 and 390. Zero stands for no wish.
  const float moved = frame.card_top > 0 ? frame.card_top - top : 0;
  return frame.stage.Box(left, top + moved, right, bottom + moved);
}

void DimWindow(Frame& frame, ImU32 veil) {
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, veil);
}

void TapedSheet(Frame& frame, const Rect& sheet) {
  const float s = frame.stage.scale;
  kit::Paper(frame.draw, sheet, s, /*uneven_edge=*/true);
  kit::Tape(frame.draw, {sheet.centre().x, sheet.min.y}, 110 * s, 26 * s, /*degrees=*/-3);
}

void AnswerButton(Frame& frame, const Rect& box, std::string_view label, AnswerLook look) {
  const float s = frame.stage.scale;
  ImU32 lettering = kit::kWhite;
  if (look == AnswerLook::kFocused) {
    kit::Fill(frame.draw, box.Moved({0, 4 * s}), kit::kGreenShadow);
    kit::Fill(frame.draw, box, kit::kGreen);
  } else {
    const bool disabled = look == AnswerLook::kDisabled;
    kit::Fill(frame.draw, box, disabled ? 0xffb8d3dc : kit::kPaperDark);
    kit::Outline(frame.draw, box, kit::kPaperEdge, 2 * s);
    lettering = disabled ? kit::kInkSoft : kit::kInk;
  }
  ImFont* font = kit::GetFonts()->bold;
  const float left = box.centre().x - kit::TextWidth(font, 20 * s, label) / 2;
  kit::Text(frame.draw, font, 20 * s, {left, box.min.y + 8 * s}, lettering, label);
}

std::optional<Answer> Question(Frame& frame, std::string_view title, std::string_view body,
                               std::string_view first, std::string_view second) {
  DimWindow(frame);
  const Rect card = CardBox(frame, 390, 230, 890, 470);
  QuestionSheet(frame, card, title, body);

  // Moved out into a copy, so that whatever runs later in the frame does not act on the same
  // press.
  const Input input = std::exchange(frame.input, {});
  const int count = second.empty() ? 1 : 2;
  const float s = frame.stage.scale;
  const auto button = [&](int i) {
    // In stage units from the card's left edge, the buttons span 30 to 230 and 250 to 450.
    const float left = card.min.x + (30 + 220 * i) * s;
    return Rect{{left, card.max.y - 70 * s}, {left + 200 * s, card.max.y - 26 * s}};
  };
  int& focus = frame.menu.question_focus;
  // The remainder also brings a focus of 1, left by a question with two buttons, back to 0 in a
  // notice with one.
  focus = (focus + input.AnyDirection()) % count;
  std::optional<Answer> answer;
  // The mouse is looked at before the buttons are drawn, so the one it points at shows its focus
  // in the same frame, whatever the direction keys chose.
  for (int i = 0; i < count; ++i) {
    if (frame.PointsAt(button(i))) focus = i;
    if (button(i).Clicked()) answer = static_cast<Answer>(i);
  }
  for (int i = 0; i < count; ++i) {
    AnswerButton(frame, button(i), i == 0 ? first : second,
                 i == focus ? AnswerLook::kFocused : AnswerLook::kPlain);
  }
  if (input.a) answer = static_cast<Answer>(focus);
  // Looked at last, so that cancelling wins over a click or A in the same frame.
  if (input.b) answer = Answer::kFirst;
  return answer;
}

}  // namespace varnok::menu

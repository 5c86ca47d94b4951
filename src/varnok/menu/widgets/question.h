// Questions: a sheet of paper over the dimmed window, answered by mouse, pad or keyboard.
#pragma once

#include <optional>
#include <string_view>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// The first answer is the one that cancels, and B gives it.
enum class Answer { kFirst, kSecond };

// Called in every frame until it gives an answer; the menu's `question_focus` is the focused one.
// With an empty `second` it is a notice with one button. It uses up all of the frame's presses.
std::optional<Answer> Question(Frame& frame, std::string_view title, std::string_view body,
                               std::string_view first, std::string_view second = {});

// The pieces, for questions of another shape.

// The rectangle of a card that has that place in stage units, moved up or down to the page's
// `card_top` where the page beneath names one.
Rect CardBox(const Frame& frame, float left, float top, float right, float bottom);

inline constexpr ImU32 kQuestionVeil = 0xaa080c0a;

void DimWindow(Frame& frame, ImU32 veil = kQuestionVeil);
// Paper with a strip of tape on its top edge.
void TapedSheet(Frame& frame, const Rect& sheet);

enum class AnswerLook { kPlain, kFocused, kDisabled };
// Draws only.
void AnswerButton(Frame& frame, const Rect& box, std::string_view label, AnswerLook look);

}  // namespace varnok::menu

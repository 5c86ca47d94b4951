/*
 * Draws the shared parts of the menu screens on the canvas and runs a column of buttons. The
 * drawing functions keep nothing between calls. Menu keeps the selected index, which Update moves
 * and Draw only reads.
 */
#include "sample/title/game/widgets.h"

#include "sample/title/game/pad.h"
#include "sample/title/game/sound.h"

namespace sample {
namespace {

constexpr float kMargin = 120;
constexpr float kBodyTop = 330;

}  // namespace

void DrawVeil(float opacity) {
  // The opacity replaces the alpha byte of kInk: 0.5 gives 127, so 0x1018207F. Above 1 it would
  // spill into the blue byte.
  FillBox({0, 0, kScreenWidth, kScreenHeight},
          (kInk & ~0xFFu) | static_cast<uint32_t>(opacity * 255));
}

void DrawPage(const char* heading, const char* hint) {
  DrawText(heading, kMargin, 170, 64);
  FillBox({kMargin, 248, 96, 5}, kAccent);
  DrawText(hint, kMargin, 272, 24, kFaint);
}

void DrawButton(const Box& box, const char* label, bool is_selected) {
  constexpr float kTextSize = 22;
  FillBox(box, is_selected ? kAccent : kPanel);
  DrawText(label, box.x + 14, box.y + (box.height - kTextSize) / 2, kTextSize,
           is_selected ? kInk : kWhite);
}

void DrawProgress(float share) {
  constexpr float kWidth = 480;
  FillBox({kMargin, kBodyTop, kWidth, 8}, kPanel);
  FillBox({kMargin, kBodyTop, kWidth * share, 8}, kAccent);
}

void Menu::Update() {
  if (WasPressed(kButtonDpadUp | kButtonDpadDown)) {
    // Adding count_ - 1 steps back without going below zero: of 3 items, up from 0 gives 2. The
    // count must not be zero here.
    selected_ = (selected_ + (WasPressed(kButtonDpadDown) ? 1 : count_ - 1)) % count_;
    PlayNote(SoundCategory::kEffects, 660, 0.05f);
  }
  if (WasPressed(kButtonA)) items_[selected_].choose();
}

void Menu::Draw() const {
  for (uint32_t i = 0; i < count_; ++i) {
    DrawButton({kMargin, kBodyTop + 54 * i, 340, 46}, items_[i].label, i == selected_);
  }
}

}  // namespace sample

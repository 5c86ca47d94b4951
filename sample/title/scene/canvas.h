// Two-dimensional drawing over the finished scene, in the pixels of a 1280 x 720 screen.
#pragma once

#include "sample/title/d3d/resources.h"

namespace sample {

inline constexpr uint32_t kScreenWidth = 1280;
inline constexpr uint32_t kScreenHeight = 720;

struct Box {
  float x, y, width, height;
};

inline constexpr Box kWholeTexture{0, 0, 1, 1};

// 0xRRGGBBAA.
using Color = uint32_t;
inline constexpr Color kWhite = 0xFFFFFFFF;

enum class Align { kLeft, kCentre, kRight };

// Sets the state that the calls below draw with.
void BeginCanvas();

void FillBox(const Box& box, Color color, float turn = 0);
// `part` is in shares of the texture's size. The picture is turned clockwise about its middle.
void DrawPicture(const d3d::Texture& texture, const Box& box, const Box& part = kWholeTexture,
                 Color tint = kWhite, float turn = 0);
// One line of ASCII, `size` pixels high, whose top is at `y`.
void DrawText(const char* text, float x, float y, float size, Color color = kWhite,
              Align align = Align::kLeft);

}  // namespace sample

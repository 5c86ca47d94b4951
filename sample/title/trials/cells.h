// What the trials draw with. The screen is a grid of 8 x 4 cells, numbered row by row.
#pragma once

#include "sample/title/scene/gpu.h"

namespace sample {

inline constexpr Vec4 kBackdrop{0.2f, 0.2f, 0.2f, 1};
inline constexpr Vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};
inline constexpr Vec4 kYellow{1, 1, 0, 1}, kMagenta{1, 0, 1, 1}, kCyan{0, 1, 1, 1};

// The corners of a cell, a little inside it, in the order of a strip: the top two first.
struct Cell {
  explicit Cell(uint32_t number, Vec4 color = {}, float depth = 0);

  // In clip space: the bottom left corner, then the size.
  Vec4 area() const;
  // With the shaders and the state that are set.
  void Draw() const;

  d3d::PlainVertex corners[4];
};

// Binds the screen with its depth buffer, and sets plain shaders and neutral state.
void BeginCells();
// Over all of the viewport.
void Cover(Vec4 color, float depth = 0);
// With the pixel shader that is set, which gets the texture's coordinates as red and green.
void DrawTexturedCell(uint32_t number, const d3d::Texture& texture, float repeats = 1);
// The same with textured.ps, and back to plain.ps.
void ShowTexture(uint32_t number, const d3d::Texture& texture, float repeats = 1);

// A lasting copy in physical memory.
d3d::Buffer MakeBuffer(const void* data, uint32_t size);

void DrawPrimitives(uint32_t frame);
void DrawShaders(uint32_t frame);
void DrawTextures(uint32_t frame);
void DrawEmulatorOnly(uint32_t frame);
void DrawRecorded(uint32_t frame);
void DrawTiled(uint32_t frame);
void DrawQueries(uint32_t frame);
void DrawResolves(uint32_t frame);
void DrawAliases(uint32_t frame);

}  // namespace sample

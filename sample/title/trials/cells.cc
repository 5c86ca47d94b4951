/*
 * Draws flat or textured quads on a grid, with corners worked out on the CPU and passed along with
 * each draw. BeginCells sets the surfaces, shaders and state that the later draws rely on.
 */
#include "sample/title/trials/cells.h"

namespace sample {

Cell::Cell(uint32_t number, Vec4 color, float depth) {
  constexpr float kWidth = 2.0f / 8, kHeight = 2.0f / 4, kInset = 0.1f;
  for (uint32_t i = 0; i < 4; ++i) {
    // Cell 9 is in column 1 of row 1, so its left edge is at 1.1 / 4 - 1 = -0.725 and its top at 1
    // - 1.1 / 2 = 0.45.
    const float x = number % 8 + (i % 2 ? 1 - kInset : kInset);
    const float y = number / 8 + (i / 2 ? 1 - kInset : kInset);
    corners[i] = {{x * kWidth - 1, 1 - y * kHeight, depth}, color};
  }
}

Vec4 Cell::area() const {
  // Corner 2 is the bottom left and corner 1 the top right.
  const Vec3 low = corners[2].position, size = corners[1].position - low;
  return {low.x, low.y, size.x, size.y};
}

void Cell::Draw() const {
  DrawVerticesUP(gpu.device, xenos::PrimitiveType::kTriangleStrip, 4, corners, sizeof corners[0]);
}

void BeginCells() {
  BindSurfaces(&gpu.color, &gpu.depth);
  SetShaders(gpu.device, microcode::kPlainVs, microcode::kPlainPs);
  SetDepthState(gpu.device, {});
  SetBlend(gpu.device, d3d::Blend::kOpaque);
}

void Cover(Vec4 color, float depth) {
  // One triangle of twice the viewport's size covers it without a diagonal seam; the rest is
  // clipped.
  const d3d::PlainVertex corners[] = {
      {{-1, 1, depth}, color}, {{3, 1, depth}, color}, {{-1, -3, depth}, color}};
  DrawVerticesUP(gpu.device, xenos::PrimitiveType::kTriangleList, 3, corners, sizeof corners[0]);
}

void DrawTexturedCell(uint32_t number, const d3d::Texture& texture, float repeats) {
  Cell cell(number);
  // The last corner gets repeats in both directions.
  for (uint32_t i = 0; i < 4; ++i) cell.corners[i].color = {i % 2 * repeats, i / 2 * repeats};
  SetTexture(gpu.device, 0, &texture);
  cell.Draw();
}

void ShowTexture(uint32_t number, const d3d::Texture& texture, float repeats) {
  SetPixelShader(gpu.device, d3d::GetShader(microcode::kTexturedPs));
  DrawTexturedCell(number, texture, repeats);
  SetPixelShader(gpu.device, d3d::GetShader(microcode::kPlainPs));
}

d3d::Buffer MakeBuffer(const void* data, uint32_t size) {
  // memcpy returns its destination, the new memory.
  return {.data = memcpy(d3d::AllocatePhysical(size), data, size), .size = size};
}

}  // namespace sample

/*
 * Turns boxes, pictures and lines of text into textured quads in screen pixels. BeginCanvas has to
 * run first, since the drawing calls set only texture 0 and their vertices and rely on its
 * shaders, blending and scale. A filled box is a picture too, of a single point in the font
 * texture, so all of them share one pair of shaders.
 */
#include "sample/title/scene/canvas.h"

#include "sample/title/scene/constants.h"

namespace sample {
namespace {

struct QuadVertex {
  float x, y, u, v;
  Color color;
};

// A letter takes four vertices of 20 bytes, so a line may have kMaxInlineBytes / 80 letters.
// DrawText cuts off the rest.
constexpr uint32_t kMaxLineLength = d3d::kMaxInlineBytes / (4 * sizeof(QuadVertex));

// Clockwise from the top left.
void WriteQuad(QuadVertex* out, const Box& box, const Box& part, Color color, float turn = 0) {
  const float cosine = turn == 0 ? 1 : Cos(turn), sine = turn == 0 ? 0 : Sin(turn);
  for (uint32_t corner = 0; corner < 4; ++corner) {
    const float right = corner == 1 || corner == 2, below = corner >= 2;
    const float x = (right - 0.5f) * box.width, y = (below - 0.5f) * box.height;
    out[corner] = {box.x + box.width / 2 + x * cosine - y * sine,
                   box.y + box.height / 2 + x * sine + y * cosine, part.x + right * part.width,
                   part.y + below * part.height, color};
  }
}

uint32_t GlyphOf(char letter) {
  // A character below the space wraps round to a huge unsigned number, so one comparison catches
  // both ends. The last glyph is left out because FillBox uses its cell.
  const uint32_t glyph = letter - ' ';
  return glyph < kGlyphCount - 1 ? glyph : '?' - ' ';
}

Box CellOf(uint32_t glyph) {
  constexpr float kWidth = 1.0f / kFontColumns, kHeight = 1.0f / kFontRows;
  return {glyph % kFontColumns * kWidth, glyph / kFontColumns * kHeight, kWidth, kHeight};
}

}  // namespace

void BeginCanvas() {
  constexpr Vec4 kToClip[] = {{2.0f / kScreenWidth, 0, 0, -1}, {0, -2.0f / kScreenHeight, 0, 1}};
  SetShaders(gpu.device, microcode::kQuadVs, microcode::kQuadPs);
  SetConstants(VertexConstant::kClip, kToClip, 2);
  SetDepthState(gpu.device, {});
  SetCull(gpu.device, d3d::Cull::kNone);
  SetBlend(gpu.device, d3d::Blend::kAlpha);
}

void DrawPicture(const d3d::Texture& texture, const Box& box, const Box& part, Color tint,
                 float turn) {
  QuadVertex corners[4];
  WriteQuad(corners, box, part, tint, turn);
  SetTexture(gpu.device, 0, &texture);
  DrawVerticesUP(gpu.device, xenos::PrimitiveType::kQuadList, 4, corners, sizeof corners[0]);
}

void FillBox(const Box& box, Color color, float turn) {
  if (!gpu.pack) return;
  // A part without width or height gives all four corners the same point, in the middle of the
  // cell and away from its neighbours.
  const Box cell = CellOf(kGlyphCount - 1);
  DrawPicture(*gpu.texture(TextureId::kFont), box,
              {cell.x + cell.width / 2, cell.y + cell.height / 2, 0, 0}, color, turn);
}

void DrawText(const char* text, float x, float y, float size, Color color, Align align) {
  const uint32_t length = Min<uint32_t>(strlen(text), kMaxLineLength);
  if (!gpu.pack || length == 0) return;
  // The line height and the margin are shares of a cell. The cell is drawn larger than `size` and
  // moved back by its margin, so that the letter itself starts at x and y.
  const float cell = size / kFontLineHeight, margin = cell * kFontMargin;
  const auto advance = [&](uint32_t i) {
    return cell * gpu.pack->glyph_advances[GlyphOf(text[i])];
  };
  if (align != Align::kLeft) {
    // Letters 10 and 14 wide move the start left by 12 when centred, and by 24 when aligned to the
    // right.
    for (uint32_t i = 0; i < length; ++i) x -= advance(i) / (align == Align::kCentre ? 2 : 1);
  }
  SetTexture(gpu.device, 0, gpu.texture(TextureId::kFont));
  auto* vertices = static_cast<QuadVertex*>(
      BeginVertices(gpu.device, xenos::PrimitiveType::kQuadList, 4 * length, sizeof(QuadVertex)));
  for (uint32_t i = 0; i < length; x += advance(i++)) {
    WriteQuad(vertices + 4 * i, {x - margin, y - margin, cell, cell}, CellOf(GlyphOf(text[i])),
              color);
  }
  EndVertices(gpu.device);
}

}  // namespace sample

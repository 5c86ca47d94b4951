// The pictures beneath the HUD scale and the minimap size.
#include <array>

#include "varnok/kit/atlas.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/settings/body/body.h"

namespace varnok::menu {
namespace {

// Both previews have this many pictures; it divides the box in ColumnOf and sizes the table in
// Minimaps.
constexpr int kColumns = 3;

struct Column {
  ImVec2 centre;
  float bottom;
};

Column ColumnOf(const Rect& box, int index, float s) {
  // The half puts each centre in the middle of its third: a box 300 wide has them at 50, 150 and
  // 250.
  const float x = box.min.x + box.width() * (index + 0.5f) / kColumns;
  // The pictures keep clear of the caption.
  return {{x, box.centre().y - 6 * s}, box.max.y};
}

void Caption(Frame& frame, const Column& column, std::string_view text, bool lit) {
  ImFont* font = kit::GetFonts()->caption;
  const float s = frame.stage.scale;
  const float width = kit::SpacedWidth(font, 7 * s, text, 1.5f * s);
  kit::Spaced(frame.draw, font, 7 * s, {column.centre.x - width / 2, column.bottom - 13 * s},
              lit ? kit::kCream : kit::kKhaki, text, 1.5f * s);
}

// At its own size times `scale`. False for a missing picture.
bool Centred(ImDrawList* draw, std::string_view name, ImVec2 centre, float scale,
             ImU32 tint = kit::kWhite) {
  // Half the scaled size reaches from the centre to each edge, so pictures of different sizes
  // share one middle.
  const ImVec2 half = kit::ArtSize(name) * scale / 2;
  return kit::Art(draw, name, {centre - half, centre + half}, kit::Fit::kStretch, tint);
}

// The picture is the upper left quarter, and is mirrored into the other three.
void Ring(ImDrawList* draw, std::string_view file, ImVec2 centre, float scale) {
  ImVec2 uv0, uv1;
  int width, height;
  // Without the image there is neither a size nor a place in the atlas, so nothing is drawn.
  if (!kit::ImageFileUv(kit::MenuArtDir() / file, uv0, uv1, width, height)) return;
  for (float x : {-1, 1}) {
    for (float y : {-1, 1}) {
      // Each quad runs from an outer corner to the centre. On the right and the lower side its
      // first corner has the larger coordinate, which flips the picture, so its upper left corner
      // always points outwards.
      const ImVec2 outer = centre + ImVec2(x * width, y * height) * scale;
      kit::AtlasQuad(draw, {outer, centre}, uv0, uv1, kit::kWhite);
    }
  }
}

void Crosshairs(Frame& frame, const Rect& box, float percent) {
  ImDrawList* draw = frame.draw;
  // At 100 percent the art is drawn at half its own size, times the stage's scale; at 150 percent
  // the factor is 0.75.
  const float s = frame.stage.scale, scale = s * percent * 0.5f / 100;
  const Column foot = ColumnOf(box, 0, s), turret = ColumnOf(box, 1, s),
               plane = ColumnOf(box, 2, s);
  Centred(draw, "xhair_68", foot.centre, scale);
  Caption(frame, foot, "ON FOOT", false);
  Centred(draw, "xhair_61", turret.centre, scale);
  Centred(draw, "xhair_58", turret.centre, scale);
  Caption(frame, turret, "TURRET", false);
  Ring(draw, "xhair_105.png", plane.centre, scale);
  Centred(draw, "xhair_58", plane.centre, scale);
  Caption(frame, plane, "PLANE", false);
}

// `size` scales the ring and the compass but not the arrow in the middle, which keeps the same
// size in all three pictures.
void Minimap(Frame& frame, ImVec2 centre, float size, bool chosen) {
  constexpr ImU32 kBright = 0xfff0f5f5, kDim = kit::WithAlpha(kBright, 0x5a);
  const Stage& stage = frame.stage;
  const float scale = size * stage.scale;
  Centred(frame.draw, "minimap_ring", centre, 0.2322f * scale, chosen ? 0xff785c3a : 0xc8483e30);
  // A missing compass picture is replaced by a plain circle, so the size can still be compared.
  if (!Centred(frame.draw, "compass", centre, 0.27f * scale, chosen ? kBright : 0x78ffffff)) {
    frame.draw->AddCircle(centre, 30 * scale, chosen ? kBright : kDim);
  }
  // Drawn last, over the ring and the compass, with its tip up.
  frame.draw->AddTriangleFilled(centre + stage.By(0, -5), centre + stage.By(3.5f, 4),
                                centre + stage.By(-3.5f, 4), chosen ? 0xff46c47a : kDim);
}

void Minimaps(Frame& frame, const Rect& box, int choice) {
  // The order must be that of the row's choices, because the chosen picture is found by comparing
  // indices.
  constexpr std::array<std::pair<std::string_view, float>, kColumns> kSizes{
      {{"SMALL", 0.75f}, {"MEDIUM", 1}, {"LARGE", 1.25f}}};
  for (int index = 0; index < kColumns; ++index) {
    const auto [name, size] = kSizes[index];
    const Column column = ColumnOf(box, index, frame.stage.scale);
    Minimap(frame, column.centre, size, index == choice);
    Caption(frame, column, name, index == choice);
  }
}

}  // namespace

void DrawPreview(Frame& frame, const PlacedRow& placed) {
  // The box starts 6 units below the row's line and ends 2 above the row's end. A crosshair row of
  // 33 + 132 = 165 units leaves it 124 high.
  const Rect box{placed.box.min + frame.stage.By(kBodyMargin, kLineHeight + 6),
                 placed.box.max - frame.stage.By(kBodyMargin, 2)};
  kit::Fill(frame.draw, box, 0xff242c26);
  kit::Outline(frame.draw, box, kit::kPaperEdge);
  // RowPainter calls this just for rows with a preview, so whatever is not the crosshair is taken
  // for the minimap.
  if (placed.row.preview == SettingRow::Preview::kCrosshair) {
    Crosshairs(frame, box, placed.row.value);
  } else {
    Minimaps(frame, box, placed.row.choice);
  }
}

}  // namespace varnok::menu

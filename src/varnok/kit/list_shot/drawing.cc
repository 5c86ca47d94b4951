/*
 * Paints menu rows from a list's captured pictures: a background bar is tiled from a narrow strip,
 * and lettering is cut out of the ink picture and tinted. Each draw call looks up the capture and
 * asks it for its atlas picture, and draws nothing when either is lacking. Row heights follow the
 * display's size at the capture, while the box passed in decides how much of a row shows.
 */
#include <algorithm>
#include <cmath>

#include "varnok/kit/list_shot/list_shot.h"
#include "varnok/kit/list_shot/shot.h"
#include "varnok/kit/palette.h"
#include "varnok/kit/text.h"

namespace varnok {
namespace {

using list_shot::kPlaces;
using list_shot::Shot;
using list_shot::ShotOf;

// From fractions of a picture to the atlas.
ImVec2 Uv(const ImFontAtlasRect& picture, float across, float down) {
  return picture.uv0 + (picture.uv1 - picture.uv0) * ImVec2(across, down);
}

float RowHeightOnScreen(int list, const Shot& shot) {
  return kPlaces[list].row_height * shot.display_size.y;
}

// The share of a row's height that a box has room for.
float VisibleShare(int list, const Shot& shot, const kit::Rect& box) {
  // A row 40 pixels high in a box of 30 gives 0.75, so the row is cropped, not squashed; a taller
  // box gives 1 and stretches it.
  return std::min(1.0f, box.height() / RowHeightOnScreen(list, shot));
}

// Draws pieces of the ink picture side by side in a box, centred on the lettering.
class InkPainter {
 public:
  InkPainter(int list, const Shot& shot, const ImFontAtlasRect& ink, ImDrawList* draw,
             const kit::Rect& box)
      : shot_(shot),
        ink_(ink),
        draw_(draw),
        box_(box),
        pixel_((kPlaces[list].right - kPlaces[list].left) * shot.display_size.x /
               shot.model.geometry.width),
        share_(VisibleShare(list, shot, box)),
        start_(std::clamp(shot.model.text_centre - share_ / 2, 0.0f, 1 - share_)) {}

  // `x` is in captured pixels from the box's left edge.
  void Piece(const list_shot::Model::Cut& cut, int x, ImVec2 shift, ImU32 colour) const {
    const list_shot::Geometry& at = shot_.model.geometry;
    // Counted in rows, so dividing by their number gives the fraction down the picture: row 2, a
    // start of 0.125 and a cut 4 pixels down in rows of 40 make 2.225, or 0.278 of 8 rows.
    const float top = cut.row + start_ + static_cast<float>(cut.top) / at.row_height;
    const float left = box_.min.x + x * pixel_, width = at.width;
    const kit::Rect place{{left, box_.min.y}, {left + cut.width * pixel_, box_.max.y}};
    kit::AtlasQuad(draw_, place.Moved(shift), Uv(ink_, cut.start / width, top / at.rows),
                   Uv(ink_, (cut.start + cut.width) / width, (top + share_) / at.rows), colour);
  }

  // Runs `pass(shift, colour)` for the shadow's copies and then for the lettering itself.
  void WithShadow(ImU32 colour, ImU32 shadow, auto pass) const {
    if (shadow != 0) {
      for (const ImVec2 shift : kit::OutlineOffsets(1.6f * shot_.display_size.y / 1800))
        pass(shift, shadow);
    }
    pass(ImVec2(), colour);
  }

 private:
  const Shot& shot_;
  const ImFontAtlasRect ink_;
  ImDrawList* const draw_;
  const kit::Rect box_;
  const float pixel_;
  const float share_;
  // Built from share_, which has to be declared before it. A share of 0.75 around a centre of 0.5
  // starts at 0.125; around 0.3 it would start at -0.075 and is held at 0.
  const float start_;
};

// A painter also proves that the list exists and has a capture, which callers rely on when they
// index kPlaces or dereference ShotOf again.
std::optional<InkPainter> PainterFor(int list, ImDrawList* draw, const kit::Rect& box) {
  Shot* shot = ShotOf(list);
  const std::optional<ImFontAtlasRect> ink = shot ? shot->InkPicture() : std::nullopt;
  if (!ink) return std::nullopt;
  return InkPainter(list, *shot, *ink, draw, box);
}

}  // namespace

void VnListShotBar(int list, ImDrawList* draw, ImVec2 min, ImVec2 max, bool selected) {
  Shot* shot = ShotOf(list);
  const std::optional<ImFontAtlasRect> strip = shot ? shot->StripPicture(selected) : std::nullopt;
  if (!strip) return;
  const list_shot::Geometry& at = shot->model.geometry;
  // Keeps the strip's proportions: 20 by 40 captured pixels on a row 60 high make tiles 30 wide.
  const float tile = at.strip_width * RowHeightOnScreen(list, *shot) / at.row_height;
  const float share = VisibleShare(list, *shot, {min, max});
  // Clear of the strip's edges, where filtering would bring in its neighbours in the atlas.
  float from = 1.5f / at.strip_width, to = 1 - from;
  // A bar 70 wide takes tiles of 30, 30 and 10, the last showing a third of the strip's span.
  // Tiles under one pixel are not drawn, as the loop would take a great many steps or not advance.
  for (float left = min.x; left < max.x && tile >= 1; left += tile) {
    const float right = std::min(left + tile, max.x);
    kit::AtlasQuad(draw, {{left, min.y}, {right, max.y}}, Uv(*strip, from, (1 - share) / 2),
                   Uv(*strip, std::lerp(from, to, (right - left) / tile), (1 + share) / 2),
                   kit::kWhite);
    // Every other tile is mirrored, so that their edges match.
    std::swap(from, to);
  }
}

void VnListShotLetters(int list, ImDrawList* draw, ImVec2 min, ImVec2 max, int row, ImU32 colour,
                       ImU32 shadow) {
  const std::optional<InkPainter> painter = PainterFor(list, draw, {min, max});
  if (!painter || row < 0 || row >= kPlaces[list].rows) return;
  const list_shot::Model::Cut whole{.row = row, .width = ShotOf(list)->model.geometry.width};
  painter->WithShadow(colour, shadow,
                      [&](ImVec2 shift, ImU32 ink) { painter->Piece(whole, 0, shift, ink); });
}

bool VnListShotLabel(int list, ImDrawList* draw, ImVec2 min, ImVec2 max, std::string_view text,
                     ImU32 colour, ImU32 shadow) {
  const std::optional<InkPainter> painter = PainterFor(list, draw, {min, max});
  if (!painter) return false;
  const list_shot::Model& model = ShotOf(list)->model;
  // Checked before the first piece, so that a missing letter leaves no half-drawn text.
  if (!std::ranges::all_of(text, [&](char c) { return c == ' ' || model.letters.contains(c); }))
    return false;
  painter->WithShadow(colour, shadow, [&](ImVec2 shift, ImU32 ink) {
    int x = model.indent;
    for (const char letter : text) {
      if (letter == ' ') {
        // The letter before has already added letter_gap: with gaps of 2 and 9 a space adds 7, and
        // the words stand 9 apart.
        x += model.word_gap - model.letter_gap;
        continue;
      }
      const list_shot::Model::Cut& cut = model.letters.at(letter);
      painter->Piece(cut, x, shift, ink);
      x += cut.width + model.letter_gap;
    }
  });
  return true;
}

}  // namespace varnok

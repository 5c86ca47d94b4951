// Paper, tape, stamps and the other things that the pages are made of. Angles are in degrees.
#pragma once

#include <imgui.h>

#include "varnok/kit/rect.h"

namespace varnok::kit {

// A sheet with its shadow and grain.
void Paper(ImDrawList* draw, const Rect& sheet, float scale, bool uneven_edge);
// The game's paper picture, or a plain sheet without it.
void PaperArt(ImDrawList* draw, const Rect& sheet);
void Tape(ImDrawList* draw, ImVec2 centre, float width, float height, float degrees);
// The product's mark, from its top left.
void Brand(ImDrawList* draw, ImVec2 position, float scale);

// Whether the pages are to carry the play-test stamp.
bool WatermarkOn();
void Stamp(ImDrawList* draw, ImVec2 centre, float scale, float degrees, float size_factor,
           bool filled);
// The stamp's box before it is turned.
ImVec2 StampSize(float scale, float size_factor);

// "3 of 9" and a bar, whose right end and top the position is.
void StepBar(ImDrawList* draw, ImVec2 position, float scale, int step, int count);
void FolderTab(ImDrawList* draw, const Rect& tab, float scale, bool active, bool hovered);
// A grid over a veil of that alpha, or over an opaque gradient when it is 0.
void Backdrop(ImDrawList* draw, ImVec2 size, float scale, float alpha);
// Lines over the whole of `size`, one of each direction through `anchor`.
void Grid(ImDrawList* draw, ImVec2 size, ImVec2 anchor, float spacing, ImU32 colour,
          float thickness);

}  // namespace varnok::kit

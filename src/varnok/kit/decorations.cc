#include "varnok/kit/decorations.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qor/cvar/flag.h"
#include "varnok/kit/atlas.h"
#include "varnok/kit/fonts.h"
#include "varnok/kit/images.h"
#include "varnok/kit/palette.h"
#include "varnok/kit/text.h"
#include "varnok/kit/turn.h"

QOR_DEFINE_BOOL(vn_playtest_watermark, true, "VARNOK", "The EARLY PLAYTEST stamp on our menus");

namespace varnok::kit {
namespace {

constexpr int kGrainTexels = 48;

void PaperShadow(ImDrawList* draw, const Rect& sheet, float s) {
  for (int reach = 24; reach > 0; reach -= 4) {
    const float d = reach * s;
    const Rect layer{sheet.min - ImVec2(0.6f * d, 0.2f * d), sheet.max + ImVec2(0.6f * d, d)};
    Fill(draw, layer.Moved({0, 10 * s}), IM_COL32(0, 0, 0, 20), d);
  }
}

void UnevenSheet(ImDrawList* draw, const Rect& sheet) {
  constexpr ImVec2 kCorners[] = {{0, 0.01f},     {0.02f, 0}, {0.98f, 0.01f}, {1, 0},
                                 {0.99f, 0.99f}, {0.97f, 1}, {0.01f, 0.99f}, {0, 1}};
  for (ImVec2 share : kCorners) draw->PathLineTo(sheet.min + share * (sheet.max - sheet.min));
  draw->PathFillConcave(kPaper);
}

// Soft white dots, for the drawing colour to tint.
void FillGrainTile(AtlasBlock block) {
  for (int y = 0; y < kGrainTexels; ++y) {
    for (int x = 0; x < kGrainTexels; ++x) {
      const float cover = std::clamp(1 - std::hypot(x % 6 - 2.5f, y % 6 - 2.5f) / 1.4f, 0.0f, 1.0f);
      block.Row(y)[x] = WithAlpha(kWhite, static_cast<int>(cover * 255));
    }
  }
}

void Grain(ImDrawList* draw, const Rect& area, float tile) {
  static AtlasSlot slot;
  const auto grain = AtlasRect(slot, kGrainTexels, kGrainTexels, FillGrainTile);
  if (!grain || tile <= 0) return;
  for (float y = area.min.y; y < area.max.y; y += tile) {
    for (float x = area.min.x; x < area.max.x; x += tile) {
      const ImVec2 size(std::min(tile, area.max.x - x), std::min(tile, area.max.y - y));
      AtlasQuad(draw, Rect::Sized({x, y}, size), grain->uv0,
                grain->uv0 + (grain->uv1 - grain->uv0) * size / tile, IM_COL32(120, 100, 60, 26));
    }
  }
}

void TabPath(ImDrawList* draw, const Rect& tab, float radius, float inset) {
  constexpr float kUp = 1.5f * std::numbers::pi_v<float>;
  draw->PathLineTo({tab.min.x, tab.max.y});
  draw->PathArcTo({tab.min.x + inset, tab.min.y + radius}, radius, 3.4f, kUp, 6);
  draw->PathArcTo({tab.max.x - inset, tab.min.y + radius}, radius, kUp, 6.02f, 6);
  draw->PathLineTo(tab.max);
}

void BackdropGradient(ImDrawList* draw, ImVec2 size) {
  constexpr ImU32 kTop = IM_COL32(40, 45, 32, 255), kMiddle = IM_COL32(48, 54, 38, 255),
                  kBottom = IM_COL32(21, 24, 15, 255), kSide = IM_COL32(15, 18, 10, 150),
                  kClear = WithAlpha(kSide, 0);
  draw->AddRectFilledMultiColor({0, 0}, {size.x, 0.3f * size.y}, kTop, kTop, kMiddle, kMiddle);
  draw->AddRectFilledMultiColor({0, 0.3f * size.y}, size, kMiddle, kMiddle, kBottom, kBottom);
  draw->AddRectFilledMultiColor({0, 0}, {0.3f * size.x, size.y}, kSide, kClear, kClear, kSide);
  draw->AddRectFilledMultiColor({0.7f * size.x, 0}, size, kClear, kSide, kSide, kClear);
}

}  // namespace

void Paper(ImDrawList* draw, const Rect& sheet, float scale, bool uneven_edge) {
  PaperShadow(draw, sheet, scale);
  uneven_edge ? UnevenSheet(draw, sheet) : Fill(draw, sheet, kPaper);
  Grain(draw, sheet.Inset(2 * scale), 24 * scale);
}

void PaperArt(ImDrawList* draw, const Rect& sheet) {
  if (!Art(draw, "paper", sheet, Fit::kStretch)) Fill(draw, sheet, kPaper);
}

void Tape(ImDrawList* draw, ImVec2 centre, float width, float height, float degrees) {
  const ImVec2 half(width / 2, height / 2);
  const Rect tape{centre - half, centre + half};
  const Turn turn(draw, centre, degrees);
  Fill(draw, {tape.min + ImVec2(0, 1), tape.max + ImVec2(0, 2)}, IM_COL32(0, 0, 0, 50));
  Fill(draw, tape, IM_COL32(222, 210, 172, 184));
}

void Brand(ImDrawList* draw, ImVec2 position, float s) {
  if (const float logo = ArtAt(draw, "logo", position + ImVec2(8, 17) * s, 56 * s); logo > 0) {
    GameText(draw, GameFont::HeadlineMedium, 22 * s, position + ImVec2(logo + 18 * s, 24 * s),
             kGold, "OSTREL");
    return;
  }
  ImFont* font = GetFonts()->heading;
  const float first =
      Spaced(draw, font, 30 * s, position, IM_COL32(217, 207, 174, 255), "VARNOK ", 4 * s);
  Spaced(draw, font, 30 * s, position + ImVec2(first + 4 * s, 0), kKhaki, "OSTREL", 4 * s);
}

bool WatermarkOn() { return FLAGS_vn_playtest_watermark.Get(); }

namespace {

constexpr std::string_view kStampTitle = "EARLY PLAYTEST", kStampNote = "ALPHA · SUBJECT TO CHANGE";

}  // namespace

ImVec2 StampSize(float scale, float size_factor) {
  const Fonts& fonts = *GetFonts();
  const float s = scale * size_factor, title_size = 30 * s, note_size = 13 * s, spacing = 3 * s;
  const float title_width = SpacedWidth(fonts.heading, title_size, kStampTitle, spacing);
  const float note_width = SpacedWidth(fonts.caption, note_size, kStampNote, spacing);
  return {28 * s + std::max(title_width, note_width),
          10 * s + 1.05f * title_size + 1.4f * note_size};
}

void Stamp(ImDrawList* draw, ImVec2 centre, float scale, float degrees, float size_factor,
           bool filled) {
  const Fonts& fonts = *GetFonts();
  const float s = scale * size_factor, title_size = 30 * s, note_size = 13 * s, spacing = 3 * s;
  const float title_width = SpacedWidth(fonts.heading, title_size, kStampTitle, spacing);
  const float note_width = SpacedWidth(fonts.caption, note_size, kStampNote, spacing);
  const ImVec2 size = StampSize(scale, size_factor);
  const Rect box = Rect::Sized(centre - size / 2, size);
  const float top = box.min.y + 5 * s;

  const Turn turn(draw, centre, degrees);
  if (filled) Fill(draw, box, WithAlpha(kPaper, 140));
  Outline(draw, box, IM_COL32(196, 52, 40, 217), 4 * s);
  Spaced(draw, fonts.heading, title_size, {centre.x - title_width / 2, top}, kStampRed, kStampTitle,
         spacing);
  Spaced(draw, fonts.caption, note_size, {centre.x - note_width / 2, top + 1.02f * title_size},
         kStampRed, kStampNote, spacing);
}

void StepBar(ImDrawList* draw, ImVec2 position, float s, int step, int count) {
  const Rect track{position + ImVec2(-180, 6) * s, position + ImVec2(0, 14) * s};
  Fill(draw, track, WithAlpha(kCream, 51));
  if (const int done = std::min(step, count); done > 0) {
    Fill(draw, Rect::Sized(track.min, {track.width() * done / count, track.height()}),
         kGreenBright);
  }
  const std::string label = fmt::format("{} of {}", step, count);
  ImFont* font = GetFonts()->plain;
  Text(draw, font, 16 * s, {track.min.x - 12 * s - TextWidth(font, 16 * s, label), position.y},
       IM_COL32(233, 226, 200, 255), label);
}

void FolderTab(ImDrawList* draw, const Rect& tab, float s, bool active, bool hovered) {
  const float radius = 5 * s, inset = 12 * s;
  const ImU32 behind = hovered ? IM_COL32(214, 202, 164, 255) : IM_COL32(190, 175, 131, 255);
  TabPath(draw, tab.Moved({1.5f * s, 0}), radius, inset);
  draw->PathFillConvex(IM_COL32(0, 0, 0, 70));
  TabPath(draw, tab, radius, inset);
  draw->PathFillConvex(active ? kPaper : behind);
  TabPath(draw, tab, radius, inset);
  draw->PathStroke(WithAlpha(kInk, active ? 150 : 110));
  if (active) {
    const float y = tab.min.y + 1.5f * s;
    draw->AddLine({tab.min.x + inset, y}, {tab.max.x - inset, y}, WithAlpha(kWhite, 90));
  } else {
    Fill(draw, {{tab.min.x, tab.max.y - 2 * s}, tab.max}, WithAlpha(kInk, 46));
  }
}

void Backdrop(ImDrawList* draw, ImVec2 size, float scale, float alpha) {
  if (alpha > 0) {
    Fill(draw, {{0, 0}, size}, IM_COL32(16, 18, 12, static_cast<int>(std::min(alpha, 1.0f) * 255)));
  } else {
    BackdropGradient(draw, size);
  }
  Grid(draw, size, {0, 0}, 40 * scale, IM_COL32(214, 203, 170, 13), std::max(scale, 1.0f));
}

void Grid(ImDrawList* draw, ImVec2 size, ImVec2 anchor, float spacing, ImU32 colour,
          float thickness) {
  if (spacing <= 0) return;
  for (float x = std::fmod(anchor.x, spacing); x < size.x; x += spacing) {
    draw->AddLine({x, 0}, {x, size.y}, colour, thickness);
  }
  for (float y = std::fmod(anchor.y, spacing); y < size.y; y += spacing) {
    draw->AddLine({0, y}, {size.x, y}, colour, thickness);
  }
}

}  // namespace varnok::kit

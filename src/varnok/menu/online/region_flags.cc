/*
 * Finds a server's region by its code and paints a small flag for it into an ImGui draw list. The
 * region's flag code picks a painter from kFlags, and DrawFlag hands that painter a Box, which
 * turns fractions of the flag into screen positions. Painters work back to front, so the order of
 * their shapes is part of the picture. DrawFlag clips to the flag's rectangle around the painter,
 * and a painter that pushes a clip of its own must pop it before it returns.
 */
#include "varnok/menu/online/region_flags.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace varnok {

// The three US rows share one flag, so 39 regions need 37 flags. Removing a row without lowering
// the size would leave an entry with an empty code for FindRegion to match.
const std::array<Region, 39> kRegions{{
    {"us-east", "US East", "us"},
    {"us-central", "US Central", "us"},
    {"us-west", "US West", "us"},
    {"ca", "Canada", "ca"},
    {"mx", "Mexico", "mx"},
    {"br", "Brazil", "br"},
    {"ar", "Argentina", "ar"},
    {"cl", "Chile", "cl"},
    {"eu-central", "EU Central", "eu"},
    {"gb", "United Kingdom", "gb"},
    {"ie", "Ireland", "ie"},
    {"fr", "France", "fr"},
    {"de", "Germany", "de"},
    {"nl", "Netherlands", "nl"},
    {"be", "Belgium", "be"},
    {"es", "Spain", "es"},
    {"pt", "Portugal", "pt"},
    {"it", "Italy", "it"},
    {"ch", "Switzerland", "ch"},
    {"at", "Austria", "at"},
    {"pl", "Poland", "pl"},
    {"cz", "Czechia", "cz"},
    {"se", "Sweden", "se"},
    {"no", "Norway", "no"},
    {"fi", "Finland", "fi"},
    {"dk", "Denmark", "dk"},
    {"ua", "Ukraine", "ua"},
    {"tr", "Turkey", "tr"},
    {"il", "Israel", "il"},
    {"ae", "UAE", "ae"},
    {"za", "South Africa", "za"},
    {"in", "India", "in"},
    {"sg", "Singapore", "sg"},
    {"jp", "Japan", "jp"},
    {"kr", "South Korea", "kr"},
    {"hk", "Hong Kong", "hk"},
    {"tw", "Taiwan", "tw"},
    {"au", "Australia", "au"},
    {"nz", "New Zealand", "nz"},
}};

const Region* FindRegion(std::string_view code) {
  for (const Region& region : kRegions) {
    if (region.code == code) return &region;
  }
  return nullptr;
}

namespace flag_detail {

constexpr int kDiscSegments = 20;

// Interpolates between the corners without clamping: with min.x 100 and max.x 130, u 0.5 gives 115
// and u 1.2 gives 136, which is left to the clip rectangle to cut.
ImVec2 Box::At(float u, float v) const {
  return {min.x + u * (max.x - min.x), min.y + v * (max.y - min.y)};
}

void Box::Rect(float x0, float y0, float x1, float y1, ImU32 colour) const {
  draw->AddRectFilled(At(x0, y0), At(x1, y1), colour);
}

void Box::Tri(float x0, float y0, float x1, float y1, float x2, float y2, ImU32 colour) const {
  draw->AddTriangleFilled(At(x0, y0), At(x1, y1), At(x2, y2), colour);
}

void Box::Quad(const std::array<ImVec2, 4>& points, ImU32 colour) const {
  draw->AddQuadFilled(At(points[0].x, points[0].y), At(points[1].x, points[1].y),
                      At(points[2].x, points[2].y), At(points[3].x, points[3].y), colour);
}

void Box::Line(float x0, float y0, float x1, float y1, float thickness, ImU32 colour) const {
  draw->AddLine(At(x0, y0), At(x1, y1), colour, Heights(thickness));
}

void Box::Disc(float u, float v, float radius, ImU32 colour) const {
  draw->AddCircleFilled(At(u, v), Heights(radius), colour, kDiscSegments);
}

void Box::V3(ImU32 a, ImU32 b, ImU32 c) const {
  Rect(0, 0, 1.f / 3, 1, a);
  Rect(1.f / 3, 0, 2.f / 3, 1, b);
  Rect(2.f / 3, 0, 1, 1, c);
}

void Box::H3(ImU32 a, ImU32 b, ImU32 c) const {
  Rect(0, 0, 1, 1.f / 3, a);
  Rect(0, 1.f / 3, 1, 2.f / 3, b);
  Rect(0, 2.f / 3, 1, 1, c);
}

// The border goes between field and cross and is wider than the arms, so 0.05 of the width and
// 0.06 of the height show on each side. In a 40 by 30 box both arms are 4.8 thick: 0.12 of the
// width and 0.16 of the height.
void Box::Cross(ImU32 field, ImU32 cross, ImU32 border) const {
  Rect(0, 0, 1, 1, field);
  if (border != 0) {
    Rect(0.26f, 0, 0.48f, 1, border);
    Rect(0, 0.36f, 1, 0.64f, border);
  }
  Rect(0.31f, 0, 0.43f, 1, cross);
  Rect(0, 0.42f, 1, 0.58f, cross);
}

void Box::Union(float x0, float y0, float x1, float y1) const {
  constexpr ImU32 kBlue = 0xff782800, kWhite = 0xffffffff, kRed = 0xff2e10c8;
  const Box part{draw, At(x0, y0), At(x1, y1)};
  // The thick diagonals stick out past the corners of the part, so it is clipped; intersecting
  // with the current clip keeps the caller's limit too.
  draw->PushClipRect(part.min, part.max, true);
  part.Rect(0, 0, 1, 1, kBlue);
  // White goes down on both diagonals before red on either, or the second white stripe would cut
  // the first red one. Thickness counts in heights of the part, so a quarter-size pattern gets
  // thinner lines.
  for (const auto& [thickness, colour] : {std::pair(0.22f, kWhite), {0.08f, kRed}}) {
    part.Line(0, 0, 1, 1, thickness, colour);
    part.Line(0, 1, 1, 0, thickness, colour);
  }
  part.Rect(0.4f, 0, 0.6f, 1, kWhite);
  part.Rect(0, 0.33f, 1, 0.67f, kWhite);
  part.Rect(0.44f, 0, 0.56f, 1, kRed);
  part.Rect(0, 0.4f, 1, 0.6f, kRed);
  draw->PopClipRect();
}

}  // namespace flag_detail

namespace {

using flag_detail::Box;

// Colours are packed as ImGui does by default, alpha, blue, green, red from the top byte:
// 0xff2e10c8 is opaque with red 0xc8, green 0x10 and blue 0x2e.
constexpr ImU32 kWhite = 0xffffffff;
constexpr ImU32 kUnknownGrey = 0xff707878;
constexpr ImU32 kOutline = 0xa0121414;

// A horizontal offset in box heights, as box units.
float Across(const Box& box, float heights) {
  // In a 30 by 20 box, 0.33 heights are 6.6 pixels, which is 0.22 of the width.
  return heights * (box.max.y - box.min.y) / (box.max.x - box.min.x);
}

void UnitedStates(const Box& box) {
  for (int stripe = 0; stripe < 7; ++stripe)
    box.Rect(0, stripe / 7.f, 1, (stripe + 1) / 7.f, stripe % 2 ? kWhite : 0xff2e10c8);
  box.Rect(0, 0, 0.44f, 4 / 7.f, 0xff782800);
  for (const float y : {0.11f, 0.29f, 0.47f}) {
    for (const float x : {0.07f, 0.17f, 0.27f, 0.37f}) box.Disc(x, y, 0.035f, kWhite);
  }
}

void Canada(const Box& box) {
  constexpr ImU32 kRed = 0xff2e10c8;
  box.Rect(0, 0, 1, 1, kWhite);
  box.Rect(0, 0, 0.25f, 1, kRed);
  box.Rect(0.75f, 0, 1, 1, kRed);
  box.Tri(0.5f, 0.16f, 0.36f, 0.62f, 0.64f, 0.62f, kRed);
  box.Tri(0.3f, 0.36f, 0.7f, 0.36f, 0.5f, 0.7f, kRed);
  box.Rect(0.485f, 0.62f, 0.515f, 0.84f, kRed);
}

void Mexico(const Box& box) {
  box.V3(0xff476800, kWhite, 0xff2e10c8);
  box.Disc(0.5f, 0.5f, 0.13f, 0xff32648c);
}

void Brazil(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff3b9c00);
  // The corners go round the diamond, top, right, bottom, left; out of turn its sides would cross.
  box.Quad({{{0.5f, 0.1f}, {0.92f, 0.5f}, {0.5f, 0.9f}, {0.08f, 0.5f}}}, 0xff00d1fe);
  box.Disc(0.5f, 0.5f, 0.24f, 0xff762700);
}

void Argentina(const Box& box) {
  box.H3(0xffe4ac6c, kWhite, 0xffe4ac6c);
  box.Disc(0.5f, 0.5f, 0.1f, 0xff0eb4f6);
}

void Chile(const Box& box) {
  box.Rect(0, 0, 1, 0.5f, kWhite);
  box.Rect(0, 0.5f, 1, 1, 0xff2e10c8);
  box.Rect(0, 0, 0.33f, 0.5f, 0xff782800);
  box.Disc(0.165f, 0.25f, 0.1f, kWhite);
}

void Europe(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff993300);
  for (int i = 0; i < 12; ++i) {
    const float angle = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / 12;
    // Only the cosine goes through Across, as v already counts in heights; without it a wide box
    // would stretch the ring. Since v grows downwards, i = 3 is the lowest dot.
    box.Disc(0.5f + Across(box, 0.33f * std::cos(angle)), 0.5f + 0.33f * std::sin(angle), 0.045f,
             0xff00ccff);
  }
}

void Britain(const Box& box) { box.Union(0, 0, 1, 1); }
void Ireland(const Box& box) { box.V3(0xff629b16, kWhite, 0xff2882ff); }
void France(const Box& box) { box.V3(0xff992600, kWhite, 0xff3929ed); }
void Germany(const Box& box) { box.H3(0xff141414, 0xff0000dd, 0xff00ceff); }
void Netherlands(const Box& box) { box.H3(0xff281cae, kWhite, 0xff8b4621); }
void Belgium(const Box& box) { box.V3(0xff141414, 0xff24dafd, 0xff4033ef); }

void Spain(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff1b15aa);
  box.Rect(0, 0.25f, 1, 0.75f, 0xff00bff1);
}

void Portugal(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff1c29da);
  box.Rect(0, 0, 0.4f, 1, 0xff386a04);
  box.Disc(0.4f, 0.5f, 0.17f, 0xff00d1fe);
}

void Italy(const Box& box) { box.V3(0xff469200, kWhite, 0xff372bce); }

void Switzerland(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff1c29da);
  // The arms come out equal in a 3 to 2 box: at 30 by 20 the upright is 3.6 by 12 pixels and the
  // crossbar 12 by 3.6.
  box.Rect(0.44f, 0.2f, 0.56f, 0.8f, kWhite);
  box.Rect(0.3f, 0.41f, 0.7f, 0.59f, kWhite);
}

void Austria(const Box& box) { box.H3(0xff2e10c8, kWhite, 0xff2e10c8); }

void Poland(const Box& box) {
  box.Rect(0, 0, 1, 0.5f, kWhite);
  box.Rect(0, 0.5f, 1, 1, 0xff3c14dc);
}

void Czechia(const Box& box) {
  box.Rect(0, 0, 1, 0.5f, kWhite);
  box.Rect(0, 0.5f, 1, 1, 0xff1a14d7);
  box.Tri(0, 0, 0.5f, 0.5f, 0, 1, 0xff7e4511);
}

void Sweden(const Box& box) { box.Cross(0xffa76a00, 0xff02ccfe, 0); }
void Norway(const Box& box) { box.Cross(0xff2f0cba, 0xff5b2000, kWhite); }
void Finland(const Box& box) { box.Cross(kWhite, 0xff6c2f00, 0); }
void Denmark(const Box& box) { box.Cross(0xff2e10c8, kWhite, 0); }

void Ukraine(const Box& box) {
  box.Rect(0, 0, 1, 0.5f, 0xffb75700);
  box.Rect(0, 0.5f, 1, 1, 0xff00d7ff);
}

void Turkey(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff170ae3);
  box.Disc(0.36f, 0.5f, 0.26f, kWhite);
  // A disc in the field's colour, smaller and further right, bites the white one into a crescent.
  box.Disc(0.42f, 0.5f, 0.21f, 0xff170ae3);
  box.Disc(0.6f, 0.5f, 0.07f, kWhite);
}

void Israel(const Box& box) {
  constexpr ImU32 kBlue = 0xffb83800;
  box.Rect(0, 0, 1, 1, kWhite);
  box.Rect(0, 0.12f, 1, 0.26f, kBlue);
  box.Rect(0, 0.74f, 1, 0.88f, kBlue);
  box.Tri(0.5f, 0.34f, 0.41f, 0.59f, 0.59f, 0.59f, kBlue);
  box.Tri(0.5f, 0.66f, 0.41f, 0.41f, 0.59f, 0.41f, kBlue);
}

void Emirates(const Box& box) {
  box.H3(0xff2f7300, kWhite, 0xff141414);
  box.Rect(0, 0, 0.26f, 1, 0xff0000ff);
}

void SouthAfrica(const Box& box) {
  box.Rect(0, 0, 1, 0.5f, 0xff313ce0);
  box.Rect(0, 0.5f, 1, 1, 0xff891400);
  // Painted from the back: the green bar leaves 0.08 of white above and below, and each later
  // triangle is smaller than the one under it, so that a rim of the lower one stays visible.
  box.Rect(0.35f, 0.3f, 1, 0.7f, kWhite);
  box.Rect(0.35f, 0.38f, 1, 0.62f, 0xff497700);
  box.Tri(0, 0, 0.52f, 0.5f, 0, 1, kWhite);
  box.Tri(0, 0.08f, 0.44f, 0.5f, 0, 0.92f, 0xff497700);
  box.Tri(0, 0.24f, 0.28f, 0.5f, 0, 0.76f, 0xff1cb8ff);
  box.Tri(0, 0.32f, 0.2f, 0.5f, 0, 0.68f, 0xff141414);
}

void India(const Box& box) {
  box.H3(0xff3399ff, kWhite, 0xff088813);
  // Box has no outlined circle, so the position and radius are converted by hand. The last 1 is a
  // thickness in pixels and does not grow with the flag.
  box.draw->AddCircle(box.At(0.5f, 0.5f), box.Heights(0.13f), 0xff800000, 16, 1);
}

void Singapore(const Box& box) {
  constexpr ImU32 kRed = 0xff3625ee;
  box.Rect(0, 0, 1, 0.5f, kRed);
  box.Rect(0, 0.5f, 1, 1, kWhite);
  box.Disc(0.2f, 0.25f, 0.16f, kWhite);
  box.Disc(0.25f, 0.25f, 0.14f, kRed);
  for (const auto& [x, y] : {std::pair(0.36f, 0.25f), {0.42f, 0.11f}, {0.48f, 0.25f}})
    box.Disc(x, y, 0.035f, kWhite);
}

void Japan(const Box& box) {
  box.Rect(0, 0, 1, 1, kWhite);
  box.Disc(0.5f, 0.5f, 0.3f, 0xff2d00bc);
}

void Korea(const Box& box) {
  box.Rect(0, 0, 1, 1, kWhite);
  // The same disc is drawn twice, each time clipped to one half of the box, which splits it into a
  // red top and a blue bottom.
  for (const auto& [top, colour] : {std::pair(0.f, 0xff3a2ecdu), {0.5f, 0xffa04700u}}) {
    box.draw->PushClipRect(box.At(0, top), box.At(1, top + 0.5f), true);
    box.Disc(0.5f, 0.5f, 0.25f, colour);
    box.draw->PopClipRect();
  }
  constexpr ImU32 kBlack = 0xff141414;
  box.Line(0.14f, 0.26f, 0.26f, 0.1f, 0.06f, kBlack);
  box.Line(0.74f, 0.1f, 0.86f, 0.26f, 0.06f, kBlack);
  box.Line(0.14f, 0.74f, 0.26f, 0.9f, 0.06f, kBlack);
  box.Line(0.74f, 0.9f, 0.86f, 0.74f, 0.06f, kBlack);
}

void HongKong(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff1029de);
  // Each pair mixes units: an offset from the middle in heights, then a finished v. In a 30 by 20
  // box the second petal lands at about u 0.57.
  constexpr std::pair<float, float> kPetals[] = {{0, 0.33f},
                                                 {0.104616f, 0.447467f},
                                                 {0.064657f, 0.637533f},
                                                 {-0.064656f, 0.637533f},
                                                 {-0.104616f, 0.447468f}};
  for (const auto& [dx, y] : kPetals) box.Disc(0.5f + Across(box, dx), y, 0.1f, kWhite);
}

void Taiwan(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff0000fe);
  box.Rect(0, 0, 0.5f, 0.5f, 0xff950000);
  box.Disc(0.25f, 0.25f, 0.12f, kWhite);
}

// The Southern Cross of both flags.
void SouthernCross(const Box& box, ImU32 colour) {
  box.Disc(0.75f, 0.18f, 0.06f, colour);
  box.Disc(0.62f, 0.44f, 0.06f, colour);
  box.Disc(0.88f, 0.4f, 0.06f, colour);
  box.Disc(0.75f, 0.8f, 0.07f, colour);
}

void Australia(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff8b0000);
  // Union pops its own clip, so the discs after it may lie outside that quarter.
  box.Union(0, 0, 0.5f, 0.5f);
  box.Disc(0.25f, 0.76f, 0.1f, kWhite);
  SouthernCross(box, kWhite);
}

void NewZealand(const Box& box) {
  box.Rect(0, 0, 1, 1, 0xff8b0000);
  box.Union(0, 0, 0.5f, 0.5f);
  SouthernCross(box, 0xff2b14cc);
}

// The codes must match the flag column of kRegions; a code without a row here still draws, as a
// grey box.
constexpr std::pair<std::string_view, void (*)(const Box&)> kFlags[] = {
    {"us", UnitedStates}, {"ca", Canada},   {"mx", Mexico},    {"br", Brazil},
    {"ar", Argentina},    {"cl", Chile},    {"eu", Europe},    {"gb", Britain},
    {"ie", Ireland},      {"fr", France},   {"de", Germany},   {"nl", Netherlands},
    {"be", Belgium},      {"es", Spain},    {"pt", Portugal},  {"it", Italy},
    {"ch", Switzerland},  {"at", Austria},  {"pl", Poland},    {"cz", Czechia},
    {"se", Sweden},       {"no", Norway},   {"fi", Finland},   {"dk", Denmark},
    {"ua", Ukraine},      {"tr", Turkey},   {"il", Israel},    {"ae", Emirates},
    {"za", SouthAfrica},  {"in", India},    {"sg", Singapore}, {"jp", Japan},
    {"kr", Korea},        {"hk", HongKong}, {"tw", Taiwan},    {"au", Australia},
    {"nz", NewZealand},
};
// Guards the count only, not that the codes are the right ones.
static_assert(std::size(kFlags) == 37);

}  // namespace

void DrawFlag(ImDrawList* draw, std::string_view flag_code, ImVec2 min, ImVec2 max) {
  const Box box{draw, min, max};
  // Intersected with the clip already in force, so a flag in a scrolled area is still cut at that
  // area's edge.
  draw->PushClipRect(min, max, true);
  const auto flag =
      std::ranges::find_if(kFlags, [&](const auto& entry) { return entry.first == flag_code; });
  if (flag != std::end(kFlags)) {
    flag->second(box);
  } else {
    box.Rect(0, 0, 1, 1, kUnknownGrey);
  }
  draw->PopClipRect();
  // After the pop, since the stroke lies on the edge and the flag's clip could cut part of it.
  draw->AddRect(min, max, kOutline, 0, ImDrawFlags_None, 1);
}

}  // namespace varnok

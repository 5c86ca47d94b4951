/*
 * Builds the still props from boxes, rods, lathed rings, lumps and leaves. A Pen carries the place
 * and colour, and In, At and Moved each give a new pen to draw with, so a helper such as
 * DrawWindow or DrawCrate works in its own local axes wherever the caller puts it. What varies is
 * drawn from the seed, so equal seeds give equal props.
 */
#include "sample/tools/bake_scene/props.h"

#include "sample/maths/noise.h"

namespace sample {
namespace {

constexpr uint32_t kBark = 0x7C5C40, kPlanks = 0xB08A5A, kWhitewash = 0xF6F1E6, kStone = 0xCFC8B8;
constexpr uint32_t kIron = 0x33383F, kRed = 0xCC3B30;

// The fixed second argument keeps the colour apart from the draws that set a prop's size.
Vec3 Between(uint32_t a, uint32_t b, uint32_t seed) {
  return Mix(Rgb(a), Rgb(b), Random(seed, 99));
}

// A spine that rises and droops ahead of the pen, with a row of leaflets on each side.
void DrawFrond(const Pen& pen, float length, float lift) {
  constexpr int kSteps = 7;
  // The height peaks at t = lift / 1.5 and ends at lift - 0.75, times the length. A lift of 0.25
  // therefore ends half a length below the start, while a lift of 1 ends above it.
  const auto spine = [=](float t) { return Vec3{0, (lift - 0.75f * t) * t, -t} * length; };
  for (int i = 0; i < kSteps; ++i) {
    const float from = float(i) / kSteps, to = float(i + 1) / kSteps;
    // The sine is taken from about 0.26 to 0.9 of a half turn, so leaflets are widest near the
    // middle and still have some width at the tip.
    const float width = 0.2f * length * Sin(kPi * (0.15f + 0.75f * to));
    for (const float side : {-1.0f, 1.0f}) {
      pen.Leaf(spine(from), spine(to + 0.04f), spine(to + 0.06f) + Vec3{side, -0.5f, 0} * width);
    }
  }
}

// On a wall that faces along the pen's z axis.
void DrawWindow(const Pen& pen) {
  // Pane, bar, shutters and sill stand out by 0.03, 0.05, 0.07 and 0.14, so no two front faces
  // coincide and flicker.
  pen.In(0x2F4558).Box({-0.42f, 0, 0}, {0.42f, 1.15f, 0.03f});
  pen.In(kWhitewash).Box({-0.55f, -0.1f, 0}, {0.55f, 0, 0.14f});
  pen.In(kWhitewash).Box({-0.03f, 0, 0}, {0.03f, 1.15f, 0.05f});
  for (const float x : {-0.84f, 0.44f}) pen.In(0x2F7FA8).Box({x, 0, 0}, {x + 0.4f, 1.15f, 0.07f});
}

// The ridge runs along the pen's z axis, `rise` above its origin.
void DrawRoof(const Pen& pen, float half_width, float half_length, float rise) {
  constexpr int kRows = 7;
  // The run is the slope's length plus an overhang of 0.5. For a rise of 1.9 over 3 that is about
  // 3.55 + 0.5 = 4.05.
  const float slope = Atan2(rise, half_width), run = Length({half_width, rise, 0}) + 0.5f;
  for (const float heading : {0.0f, kPi}) {
    const Pen side = pen.At(Pose({0, rise, 0}, heading, 0, slope));
    // Each row is 0.05 longer than its share and tilted back a little against the slope, so its
    // lower edge laps over the next row. The row is the colour's seed, which makes both sides
    // match.
    for (int row = 0; row < kRows; ++row) {
      side.In(Between(0xC2553A, 0xDB7348, row))
          .At(Pose({run * row / kRows, 0, 0}, 0, 0, -0.08f))
          .Box({0, 0, -half_length - 0.4f}, {run / kRows + 0.05f, 0.12f, half_length + 0.4f});
    }
  }
}

void DrawCrate(const Pen& pen) {
  pen.In(kPlanks).Box({-0.5f, -0.2f, -0.5f}, {0.5f, 1, 0.5f});
  // Each turn adds one corner post, one top rail and one diagonal brace; four turns close the
  // crate.
  for (int turn = 0; turn < 4; ++turn) {
    const Pen face = pen.In(kBark).At(Pose({}, turn * kPi / 2));
    face.Box({0.42f, -0.2f, 0.42f}, {0.53f, 1.02f, 0.53f});
    face.Box({-0.42f, 0.9f, 0.42f}, {0.42f, 1.02f, 0.53f});
    face.Rod({-0.45f, 0.05f, 0.5f}, {0.45f, 0.92f, 0.5f}, 0.045f, 4);
  }
}

}  // namespace

void DrawPalm(const Pen& pen, uint32_t seed) {
  constexpr int kJoints = 6, kFronds = 11;
  const float height = 6 + 3.5f * Random(seed, 1), lean = 0.6f + 1.8f * Random(seed, 2);
  const auto trunk = [=](float t) { return Vec3{lean * t * t, height * t - 0.3f, 0}; };
  // The trunk bends because lean grows with the square of t. Each rod runs 5% past its joint,
  // which hides the gap at the bend, and the radius falls from 0.24 to 0.15.
  for (int i = 0; i < kJoints; ++i) {
    pen.In(i % 2 ? 0x9C7B55 : 0x8A6A48)
        .Rod(trunk(float(i) / kJoints), trunk((i + 1.05f) / kJoints), 0.24f - 0.018f * i, 6);
  }
  for (uint32_t i = 0; i < kFronds; ++i) {
    // 2.4 radians is close to the golden angle, so fronds spread around the trunk without
    // stacking. Later fronds get more lift, which leaves the first ones drooping.
    const Pen frond = pen.At(Pose(trunk(1), 2.4f * i)).In(Between(0x3B8A35, 0x7DB83F, seed + i));
    DrawFrond(frond, 2.8f + Random(seed, i), 0.25f + 0.85f * i / kFronds);
  }
}

void DrawPine(const Pen& pen, uint32_t seed) {
  const Vec3 needles = Between(0x24603C, 0x3F7F42, seed);
  pen.In(kBark).Lathe({{-1, 0.3f}, {3, 0}}, 5);
  // Tiers are 2.7 high but start 1.5 apart, so each covers the point of the one below. Turning by
  // the tier number keeps the corners of the seven-sided cones from lining up.
  for (int tier = 0; tier < 4; ++tier) {
    const float y = 1.3f + 1.5f * tier;
    pen.In(needles * (0.85f + 0.09f * tier))
        .At(Pose({}, tier))
        .Lathe({{y, 2.1f - 0.42f * tier}, {y + 2.7f, 0}}, 7);
  }
}

void DrawBroadTree(const Pen& pen, uint32_t seed) {
  pen.In(kBark).Lathe({{-1, 0.36f}, {4, 0.16f}}, 6);
  const Pen leaves = pen.In(Between(0x4A9138, 0x93B53F, seed));
  leaves.At(Scaled(Pose({0, 5, 0}), {2.3f, 2, 2.3f})).Lump(seed, 0.14f);
  for (uint32_t i = 1; i <= 3; ++i) {
    // The heading applies after the offset, so the lumps circle the trunk about a third of a turn
    // apart.
    leaves.At(Pose({}, 2.1f * i) * Scaled(Pose({1.6f, 3.5f + 0.2f * i, 0}), {1.6f, 1.3f, 1.6f}))
        .Lump(seed + i, 0.14f, 3);
  }
}

void DrawBush(const Pen& pen, uint32_t seed) {
  const Pen leaves = pen.In(Between(0x3E8238, 0x7FAE3E, seed));
  leaves.At(Scaled(Pose({0, 0.35f, 0}), {0.9f, 0.7f, 0.9f})).Lump(seed, 0.18f);
  leaves.At(Scaled(Pose({0.8f, 0.2f, 0.2f}), {0.6f, 0.5f, 0.6f})).Lump(seed + 1, 0.18f, 3);
}

void DrawRock(const Pen& pen, uint32_t seed) {
  pen.In(Between(0x8E8C88, 0xB5AC9C, seed))
      .At(Scaled(Pose({0, 0.15f, 0}, 0, 0.3f), {1.2f, 0.75f, 0.9f}))
      .Lump(seed, 0.2f);
}

void DrawHouse(const Pen& pen, uint32_t wall_color, float half_length, uint32_t floors) {
  constexpr float kHalfWidth = 3, kRise = 1.9f, kFloorHeight = 2.8f;
  // One floor puts the eaves at 3.2 and two put them at 6.
  const float eaves = 0.4f + kFloorHeight * floors;
  const Pen wall = pen.In(wall_color);
  pen.In(kStone).Box({-kHalfWidth - 1.2f, -2, -half_length - 1.8f},
                     {kHalfWidth + 1.2f, 0.25f, half_length + 1.8f});
  wall.Box({-kHalfWidth, 0, -half_length}, {kHalfWidth, eaves, half_length});
  DrawRoof(pen.Moved({0, eaves, 0}), kHalfWidth, half_length, kRise);
  pen.In(kWhitewash).Box({1, eaves, 1}, {1.7f, eaves + kRise + 0.6f, 1.7f});
  pen.In(kBark).Box({-0.6f, 0, -half_length - 0.06f}, {0.6f, 2.35f, -half_length});
  // The second pass turns half a circle to give the other gable and the opposite walls, which
  // makes eight windows a floor. Those beside the door reach in to 1.8 - 0.84 = 0.96, clear of its
  // half width of 0.6.
  for (const float heading : {0.0f, kPi}) {
    const Pen half = wall.At(Pose({}, heading));
    half.Moved({0, eaves, half_length})
        .Polygon({{-kHalfWidth, 0, 0}, {kHalfWidth, 0, 0}, {0, kRise, 0}});
    for (uint32_t floor = 0; floor < floors; ++floor) {
      const float y = 1.3f + kFloorHeight * floor;
      for (const float side : {-1.0f, 1.0f}) {
        DrawWindow(half.Moved({1.8f * side, y, half_length}));
        DrawWindow(half.At(Pose({kHalfWidth, y, 0.5f * half_length * side}, -kPi / 2)));
      }
    }
  }
}

void DrawStores(const Pen& pen) {
  DrawCrate(pen);
  DrawCrate(pen.At(Pose({1.2f, 0, 0.15f}, 0.2f)));
  // Stands at 1.02, the top of the rails of the two crates below it.
  DrawCrate(pen.At(Pose({0.55f, 1.02f, 0.05f}, -0.3f)));
  for (const auto& [place, color] :
       {std::pair{Vec3{-1.2f, 0, 0.5f}, kRed}, {Vec3{-0.9f, 0, 1.25f}, 0x2F7FA8}}) {
    pen.Moved(place).In(color).Lathe({{-0.2f, 0.32f}, {0.95f, 0.32f}});
    for (const float y : {0.3f, 0.62f})
      pen.Moved(place).In(kIron).Lathe({{y, 0.335f}, {y + 0.04f, 0.335f}});
  }
}

void DrawFlagPole(const Pen& pen) {
  pen.In(kStone).Lathe({{-1, 1.3f}, {0.2f, 1.3f}, {0.2f, 0.6f}, {0.5f, 0.5f}}, 16);
  pen.In(kWhitewash).Lathe({{0.5f, 0.08f}, {kPoleHeight, 0.05f}}, 8);
  pen.In(0xE8B93C).At(Scaled(Pose({0, kPoleHeight, 0}), {0.13f, 0.13f, 0.13f})).Lump(0, 0);
}

void DrawPier(const Pen& pen) {
  for (uint32_t i = 0; i < 48; ++i) {
    // Planks are 0.55 deep and 0.6 apart, which leaves gaps of 0.05. Every sixth carries a pair of
    // posts, the last plank included.
    const float z = -0.6f * i;
    pen.In(Between(kPlanks, kBark, i)).Box({-1.5f, 1.2f, z - 0.55f}, {1.5f, 1.32f, z});
    if (i % 6 != 5) continue;
    for (const float x : {-1.55f, 1.55f}) pen.In(kBark).Rod({x, -4, z}, {x, 2, z}, 0.15f, 6);
  }
}

void DrawLighthouse(const Pen& pen) {
  constexpr int kBands = 5;
  constexpr float kGallery = 22.5f;
  pen.In(kStone).Lathe({{-4, 4.8f}, {1, 4.4f}}, 16);
  for (int band = 0; band < kBands; ++band) {
    // Each band starts on the ring where the one before ended, so the tower has no gaps as it
    // narrows from 3.3 to 2.05.
    const auto ring = [](float t) { return Pen::Ring{kGallery * t / kBands, 3.3f - 0.25f * t}; };
    pen.In(band % 2 ? kRed : kWhitewash).Lathe({ring(band), ring(band + 1)}, 16);
  }
  pen.In(kIron).Lathe({{kGallery - 0.6f, 2.1f}, {kGallery, 3}, {kGallery + 0.7f, 3}}, 16);
  pen.In(0xFFEFB0).Lathe({{kGallery, 1.5f}, {kGallery + 3.2f, 1.5f}});
  pen.In(kRed).Lathe({{kGallery + 3.2f, 2.1f}, {kGallery + 5.2f, 0}});
}

void DrawLampPost(const Pen& pen) {
  // The lantern is drawn around kLantern, which also places the lamp's glow. Its glass begins 0.2
  // lower, just where the post ends.
  const Pen iron = pen.In(kIron), lantern = iron.Moved(kLantern);
  iron.Lathe({{-0.5f, 0.12f}, {0.6f, 0.1f}, {0.7f, 0.05f}, {kLantern.y - 0.2f, 0.04f}}, 8);
  lantern.In(0xFFEFB0).Lathe({{-0.2f, 0.1f}, {0.2f, 0.17f}}, 6);
  lantern.Lathe({{0.2f, 0.25f}, {0.42f, 0}}, 6);
}

}  // namespace sample

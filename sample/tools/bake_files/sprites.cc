/*
 * Paints the small pictures, mostly with fixed coordinates on a Sketch and from back to front,
 * since a later shape covers what lies beneath it. The transparent ground often carries the
 * shape's own colour, so that filtering at soft edges brings in no foreign rim. Brush strokes are
 * computed per texel instead, and tufts and fronds are built from many short strokes that Random
 * varies.
 */
#include "sample/tools/bake_files/sprites.h"

#include "sample/maths/noise.h"

namespace sample {

Image PaintLogo(const Typeface& face) {
  Sketch logo(384, 128);
  logo.Ring({64, 64}, 56, 7, kCream).Disc({80, 46}, 13, kGold);
  logo.Line({30, 76}, {54, 48}, 4, kCream).Line({54, 48}, {78, 76}, 4, kCream);
  logo.Line({26, 77}, {102, 77}, 4, kCream).Line({42, 93}, {86, 93}, 3, kTeal);
  return logo.Text(face, "VARNOK", {260, 64}, 70, kCream).image();
}

// White throughout, with the shape in alpha. Distance from the left and right edges counts a
// quarter, so the ends fray over a longer stretch than the long sides. Adding the width to the
// noise gives strokes of different widths different bristles.
Image PaintBrushStroke(uint32_t width, uint32_t height) {
  return Image::Paint(width, height, [=](float x, float y) {
    const float inside = Min(Min(x, width - x) / 4, Min(y, height - y));
    const float bristles = 3 * LayeredNoise(x / 40 + width, y / 2, 3);
    return Vec4{1, 1, 1, SmoothStep(2, 3.5f, inside + bristles)};
  });
}

// `shade` darkens the skin and leaves uniform and helmet alone. The shoulders' box runs to row
// 230, past the picture's 176, so that its lower round corners are cut off.
Image PaintPortrait(Vec3 uniform, float shade) {
  const Vec3 skin = Rgb(0xDDAF88) * shade, helmet = uniform * 0.75f;
  Sketch bust(128, 176, uniform);
  bust.Line({64, 80}, {64, 112}, 13, skin * 0.85f).Box({8, 108}, {120, 230}, 36, uniform);
  bust.Line({36, 114}, {40, 176}, 4, helmet).Line({92, 114}, {88, 176}, 4, helmet);
  bust.Disc({64, 46}, 36, helmet).Box({38, 48}, {90, 102}, 22, skin);
  return bust.Line({26, 54}, {102, 54}, 6, helmet).image();
}

Image PaintGamepad(Vec3 color) {
  Sketch pad(192, 128, color);
  pad.Box({26, 14}, {166, 84}, 30, color);
  pad.Stroke({48, 50}, {28, 102}, 30, 20, color).Stroke({144, 50}, {164, 102}, 30, 20, color);
  pad.Line({38, 44}, {62, 44}, 4, kInk).Line({50, 32}, {50, 56}, 4, kInk);
  for (const Point button : {Point{142, 32}, {154, 44}, {142, 56}, {130, 44}}) {
    pad.Disc(button, 5, kInk);
  }
  return pad.Disc({76, 68}, 10, kInk).Disc({116, 68}, 10, kInk).image();
}

Image PaintButton(const Typeface& face, std::string_view label, Vec3 color) {
  Sketch button(64, 64, color);
  label.size() == 1 ? button.Disc({32, 32}, 30, color) : button.Box({2, 8}, {62, 56}, 10, color);
  return button.Text(face, label, {32, 32}, 28, kCream).image();
}

Image PaintRank(int rank) {
  // Chevrons go from 1 to 5 and then start over with one more pip: rank 5 has 5 and 0, rank 6 has
  // 1 and 1, rank 25 has 5 and 4.
  const int chevrons = (rank - 1) % 5 + 1, pips = (rank - 1) / 5;
  Sketch badge(64, 64, kInk);
  badge.Box({6, 2}, {58, 62}, 8, kGold).Box({8, 4}, {56, 60}, 6, kInk);
  for (int i = 0; i < chevrons; ++i) {
    // Keeps the tips centred on 24.5 for any count: one chevron has its tip at 24.5, two have
    // theirs at 21 and 28.
    const float y = 25 + 7 * (i - chevrons / 2.0f) + 3;
    badge.Line({17, y + 8}, {32, y}, 2, kGold).Line({32, y}, {47, y + 8}, 2, kGold);
  }
  for (int i = 0; i < pips; ++i) badge.Disc({36.5f + 9 * (i - pips / 2.0f), 54}, 2.5f, kCream);
  return badge.image();
}

Image PaintFlag(uint32_t width, uint32_t height, Vec3 color) {
  // Limits the flag to 0.7 of the width, centred: 32 by 32 gives a half of 11.2 and leaves nearly
  // 5 rows clear above and below, while 64 by 44 fills its height.
  const float middle = height / 2.0f, half = Min(middle, 0.35f * width);
  Sketch flag(width, height, color);
  flag.Box({0, middle - half}, {1.0f * width, middle + half}, 2, kInk);
  return flag.Box({1, middle - half + 1}, {width - 1.0f, middle + half - 1}, 1, color).image();
}

Image PaintCompass(const Typeface& face) {
  Sketch compass(256, 256);
  for (int tick = 0; tick < 24; ++tick) {
    // Ticks lie 15 degrees apart, clockwise from the top; cosine is negated because rows grow
    // downwards. One in six is a letter, so tick 6 is "E" on the right.
    const float x = Sin(tick * kPi / 12), y = -Cos(tick * kPi / 12);
    const auto at = [&](float radius) { return Point{128 + radius * x, 128 + radius * y}; };
    if (tick % 6 == 0) {
      compass.Text(face, std::string_view("NESW").substr(tick / 6, 1), at(114), 18, kCream);
    } else {
      compass.Line(at(112), at(122), 1.2f, kCream);
    }
  }
  return compass.image();
}

Image PaintRing(uint32_t side) {
  const float half = side / 2.0f;
  // The stroke's outer edge ends 2 texels short of the side: for 256 the radius is 124 and the
  // stroke reaches 126.
  return Sketch(side, side).Ring({half, half}, half - 4, 4, kCream).image();
}

Image PaintCrosshair(float gap, bool with_ring) {
  constexpr Vec3 kWhite{1, 1, 1};
  Sketch crosshair(64, 64, kWhite);
  for (const auto [x, y] : {Point{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
    crosshair.Line({32 + gap * x, 32 + gap * y}, {32 + 28 * x, 32 + 28 * y}, 1.5f, kWhite);
  }
  if (with_ring) crosshair.Ring({32, 32}, 22, 2, kWhite);
  return crosshair.image();
}

Image PaintPlane(Vec3 color) {
  Sketch plane(96, 96, color);
  plane.Stroke({48, 18}, {48, 86}, 7, 2, color).Line({38, 7}, {58, 7}, 1.5f, color);
  for (const float side : {-1, 1}) {
    plane.Stroke({48, 36}, {48 + 41 * side, 39}, 9, 4.5f, color);
    plane.Stroke({48, 80}, {48 + 15 * side, 83}, 4.5f, 3, color);
  }
  return plane.Line({48, 32}, {48, 44}, 3, kCream).image();
}

Image PaintTank(Vec3 color) {
  Sketch tank(64, 48, color);
  tank.Line({12, 36}, {50, 36}, 8, color).Box({18, 14}, {40, 30}, 5, color);
  return tank.Line({38, 20}, {60, 18}, 2, color).image();
}

Image PaintJeep(Vec3 color) {
  Sketch jeep(64, 48, color);
  jeep.Box({4, 22}, {60, 35}, 3, color).Line({40, 22}, {36, 10}, 1.5f, color);
  return jeep.Disc({16, 36}, 8, color).Disc({48, 36}, 8, color).image();
}

Image PaintBoat(Vec3 color) {
  Sketch boat(64, 48, color);
  boat.Stroke({12, 34}, {58, 29}, 8, 3, color).Box({16, 16}, {32, 30}, 2, color);
  return boat.Line({26, 16}, {26, 6}, 1, color).image();
}

Image PaintTuft(uint32_t width, uint32_t height, int blades, Vec3 color) {
  constexpr int kJoints = 6;
  Sketch tuft(width, height, color);
  for (int blade = 0; blade < blades; ++blade) {
    const float lean = 2 * Random(blade, blades) - 1;
    const float length = height * Mix(0.5f, 0.98f, Random(blades, blade + 100));
    const Vec3 shade = color * Mix(0.8f, 1.2f, Random(blade, blades + 1));
    // `t` runs from the root at 0 to the tip at 1. The squared term bends the blade further
    // outwards as it rises, so a lean of 1 takes the tip 0.44 of the width from the middle.
    const auto at = [&](float t) {
      return Point{width * (0.5f + lean * (0.2f + 0.24f * t * t)), height - length * t};
    };
    for (int joint = 0; joint < kJoints; ++joint) {
      const float from = 1.0f * joint / kJoints, to = (joint + 1.0f) / kJoints;
      // Neighbouring pieces share a point and a radius, so the blade tapers from 3.4 to 0.4
      // without steps while it grows lighter towards the tip.
      tuft.Stroke(at(from), at(to), 3.4f - 3 * from, 3.4f - 3 * to, shade * Mix(0.7f, 1.1f, to));
    }
  }
  return tuft.image();
}

Image PaintFrond(uint32_t width, uint32_t height, int leaves, Vec3 color) {
  // `along` runs left to right in a wide picture and upwards otherwise; `across` is the offset
  // from the midrib as a share of the other side.
  const auto at = [&](float along, float across) {
    return width > height ? Point{width * along, height * (0.5f + across)}
                          : Point{width * (0.5f + across), height * (1 - along)};
  };
  const float thickness = 0.2f * Max(width, height) / leaves;
  Sketch frond(width, height, color);
  for (int leaf = 0; leaf < 2 * leaves; ++leaf) {
    // Leaves alternate between the sides. With 10 leaves to a side, the last starts at 0.12 + 0.36
    // * 19 / 10 = 0.804 and its tip ends at 0.954, inside the picture.
    const float along = 0.12f + 0.36f * leaf / leaves, side = leaf % 2 ? 1 : -1;
    const float reach = side * 0.44f * Sin(kPi * Mix(0.3f, 1.0f, along));
    const Point middle = at(along + 0.06f, reach / 2);
    const Vec3 shade = color * Mix(0.8f, 1.2f, Random(leaf, leaves));
    frond.Stroke(at(along, 0), middle, 1, thickness, shade);
    frond.Stroke(middle, at(along + 0.15f, reach), thickness, 0.5f, shade);
  }
  // The midrib comes last, so that it covers the roots of the leaves.
  return frond.Stroke(at(0, 0), at(0.95f, 0), 2.5f, 1, color * 0.7f).image();
}

}  // namespace sample

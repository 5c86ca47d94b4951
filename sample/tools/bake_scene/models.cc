/*
 * Builds the moving things out of boxes, lofts, lathes, rods and leaves, with y up and the front
 * towards negative z. Each function draws through the pen it is given and keeps no state, so the
 * caller's transform and mesh decide where the model ends up. Wheels and wings have helpers, which
 * the vehicle and the plane place with turned pens. Parts that must meet repeat the same
 * coordinates, so a change to one usually needs the same change in its neighbour.
 */
#include "sample/tools/bake_scene/models.h"

namespace sample {
namespace {

constexpr uint32_t kRubber = 0x2A2B2E, kSteel = 0x4A5058, kChrome = 0xC9CDD0, kGlass = 0x6FA9C4;
constexpr uint32_t kCream = 0xF4ECD8, kLeather = 0x7A4A2C, kSkin = 0xD9A47C;
// Multiplies x to place a part on either side. The pens themselves are not mirrored, which would
// turn faces inside out.
constexpr float kSides[] = {-1, 1};

void DrawWheel(const Pen& pen, Vec3 hub, float radius, float half_width) {
  // Rolls the pen a quarter turn, so that the lathe's y axis becomes the axle across the body.
  const Pen axle = pen.At(Pose(hub, 0, 0, kPi / 2));
  axle.In(kRubber).Lathe({{-half_width, 0.8f * radius},
                          {-0.6f * half_width, radius},
                          {0.6f * half_width, radius},
                          {half_width, 0.8f * radius}},
                         16);
  // The smaller discs are wider than the tyre, at 1.1 and 1.3 times its half width, so each stands
  // out from the one around it.
  axle.In(kCream).Lathe({{-1.1f * half_width, 0.5f * radius}, {1.1f * half_width, 0.5f * radius}});
  axle.In(kSteel).Lathe({{-1.3f * half_width, 0.2f * radius}, {1.3f * half_width, 0.2f * radius}});
}

// Runs out along the pen's z axis, with its leading edge towards x.
void DrawWing(const Pen& pen, float length, float chord, uint32_t color) {
  // The tip colour starts at 80% of the length: a wing of 5.2 changes at 4.16. Both lofts use the
  // same section there and join without a step.
  const float half = chord / 2, band = 0.8f * length;
  pen.In(color).Loft({{0, half, -0.1f, 0.1f, 0.7f}, {band, 0.8f * half, -0.07f, 0.07f, 0.7f}});
  pen.In(0xD9412B).Loft({{band, 0.8f * half, -0.07f, 0.07f, 0.7f},
                         {0.95f * length, 0.7f * half, -0.05f, 0.05f, 0.7f},
                         {length, 0.35f * half, -0.02f, 0.02f, 0.7f}});
}

}  // namespace

void DrawVehicle(const Pen& pen) {
  const Pen body = pen.In(0x2E8C8A), steel = pen.In(kSteel);
  body.Loft({{-2, 0.58f, 0.55f, 1.1f, 0.2f}, {-0.7f, 0.74f, 0.5f, 1.2f, 0.2f}});
  body.Box({-0.8f, 0.45f, -0.7f}, {0.8f, 0.75f, 1.9f});
  body.Box({-0.8f, 0.75f, -0.72f}, {0.8f, 1.22f, -0.55f});
  body.Box({-0.8f, 0.75f, 1.82f}, {0.8f, 1.12f, 1.9f});
  pen.In(kChrome).Box({-0.9f, 0.46f, -2.2f}, {0.9f, 0.6f, -2.05f});
  // Draws five bars, at -0.24, -0.12, 0, 0.12 and 0.24. The limit lies midway to the next step, so
  // rounding cannot change the count. The bars stand 0.01 in front of the bonnet to avoid sharing
  // its plane.
  for (float x = -0.24f; x < 0.3f; x += 0.12f) {
    pen.In(kRubber).Box({x - 0.03f, 0.66f, -2.01f}, {x + 0.03f, 1.02f, -2});
  }
  for (const float side : kSides) {
    // The hub is as high as the radius, so the tyre touches y = 0.
    DrawWheel(pen, {0.84f * side, 0.43f, -1.35f}, 0.43f, 0.15f);
    DrawWheel(pen, {0.84f * side, 0.43f, 1.15f}, 0.43f, 0.15f);
    body.Moved({0.76f * side, 0, 0}).Box({-0.04f, 0.75f, 0.35f}, {0.04f, 1.12f, 1.82f});
    // The same z values as the wheels. A wheel's top is at 0.86 and the arch's underside at 0.93,
    // which leaves 0.07 between them.
    for (const float z : {-1.35f, 1.15f}) {
      pen.In(kCream)
          .Moved({0.83f * side, 0, z})
          .Loft({{-0.68f, 0.2f, 0.62f, 0.68f},
                 {-0.38f, 0.2f, 0.93f, 0.99f},
                 {0.38f, 0.2f, 0.93f, 0.99f},
                 {0.72f, 0.2f, 0.5f, 0.56f}});
    }
    pen.In(0xFFF6C8).Rod({0.42f * side, 0.92f, -2.05f}, {0.42f * side, 0.92f, -1.95f}, 0.11f, 12);
    // The posts lean inwards and end at the height and depth of the bar that joins them below.
    pen.In(kCream).Rod({0.74f * side, 1.2f, -0.66f}, {0.7f * side, 1.85f, -0.52f}, 0.035f);
    const Pen seat = pen.In(kLeather).Moved({0.4f * side, 0.75f, 0.1f});
    seat.Loft({{-0.3f, 0.27f, 0, 0.2f, 0.3f}, {0.25f, 0.27f, 0, 0.2f, 0.3f}});
    seat.Loft({{0.2f, 0.27f, 0, 0.65f, 0.3f}, {0.34f, 0.27f, 0, 0.7f, 0.3f}});
  }
  pen.In(kCream).Rod({-0.72f, 1.85f, -0.52f}, {0.72f, 1.85f, -0.52f}, 0.035f);
  pen.In(kRubber).Rod({-0.4f, 1.2f, -0.42f}, {-0.4f, 1.22f, -0.39f}, 0.18f, 12);
  // Ends at kGunPivot, the origin of the separately drawn gun, so the two stay joined if the
  // constant moves.
  steel.Rod({0, 0.75f, kGunPivot.z}, kGunPivot, 0.045f);
  // The turned pen points the axle along z. The tyre begins at 2.03 - 0.12 = 1.91, just behind the
  // rear wall that ends at 1.9.
  DrawWheel(pen.At(Pose({0, 0.95f, 2.03f}, kPi / 2)), {}, 0.4f, 0.12f);
}

void DrawVehicleGun(const Pen& pen) {
  const Pen steel = pen.In(kSteel);
  steel.Loft({{-0.3f, 0.06f, -0.02f, 0.14f, 0.3f}, {0.3f, 0.06f, -0.02f, 0.14f, 0.3f}});
  // Both barrel parts lie on one line at y = 0.07 and meet at z = -0.7, where the radius halves.
  steel.Rod({0, 0.07f, -0.3f}, {0, 0.07f, -0.7f}, 0.04f);
  pen.In(kRubber).Rod({0, 0.07f, -0.7f}, {0, 0.07f, -1.1f}, 0.02f);
  pen.In(0xC9A23A).Box({0.06f, -0.08f, -0.15f}, {0.22f, 0.1f, 0.08f});
}

void DrawPlane(const Pen& pen) {
  constexpr uint32_t kYellow = 0xF5B82E;
  pen.In(0xD9412B).Loft({{-3.25f, 0.4f, 1.1f, 1.9f, 0.6f},
                         {-3, 0.56f, 0.94f, 2.06f, 0.6f},
                         {-2.2f, 0.6f, 0.88f, 2.1f, 0.6f}});
  // Starts with the section that ended the nose, so the colour changes without a step.
  pen.In(kYellow).Loft({{-2.2f, 0.6f, 0.88f, 2.1f, 0.6f},
                        {1, 0.56f, 0.86f, 2.08f, 0.55f},
                        {4.3f, 0.1f, 1.4f, 1.8f, 0.5f}});
  pen.In(kGlass).Loft({{-0.85f, 0.2f, 2, 2.1f, 0.5f}, {-0.45f, 0.33f, 1.9f, 2.36f, 0.5f}});
  pen.In(kLeather).Loft({{-0.4f, 0.38f, 2, 2.12f, 0.5f}, {0.8f, 0.38f, 2, 2.12f, 0.5f}});
  pen.In(kYellow).Loft({{0.8f, 0.26f, 1.9f, 2.45f, 0.6f}, {2.3f, 0.08f, 1.8f, 1.98f, 0.6f}});
  // The axes are spelled out to stand the wing upright: its length runs up, its leading edge
  // forwards and its thickness across. It rises from 1.6 to 3.1.
  DrawWing(pen.At({{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, 1.6f, 3.85f}}), 1.5f, 1.3f, kCream);
  for (const float side : kSides) {
    // A quarter turn to either side lays the wing's length across the body; the small second angle
    // slopes it by about 0.4 over 5.2.
    DrawWing(pen.At(Pose({0, 1.05f, -0.9f}, side * kPi / 2, -0.08f)), 5.2f, 2.1f, kCream);
    DrawWing(pen.At(Pose({0, 1.65f, 3.85f}, side * kPi / 2)), 1.8f, 1.1f, kCream);
    pen.In(kSteel).Rod({1.1f * side, 1.1f, -1.3f}, {1.3f * side, 0.35f, -1.6f}, 0.05f);
    DrawWheel(pen, {1.35f * side, 0.35f, -1.6f}, 0.35f, 0.1f);
  }
  pen.In(kSteel).Rod({0, 1.3f, 3.2f}, {0, 0.18f, 3.6f}, 0.04f);
  DrawWheel(pen, {0, 0.18f, 3.6f}, 0.18f, 0.06f);
}

void DrawPropeller(const Pen& pen) {
  pen.In(kCream)
      .At(Pose({0, 0, 0.1f}, 0, -kPi / 2))
      .Lathe({{0, 0.22f}, {0.25f, 0.17f}, {0.45f, 0}});
  for (int blade = 0; blade < 3; ++blade) {
    pen.In(kRubber)
        .At(Pose({}, 0, 0, 0.4f + blade * 2 * kPi / 3) * Pose({}, 0, kPi / 2))
        .Loft({{0, 0.05f, -0.03f, 0.03f}, {0.7f, 0.1f, -0.02f, 0.02f}, {1.25f, 0.04f, 0, 0.01f}});
  }
}

void DrawBoat(const Pen& pen) {
  // The hull reaches 0.4 below the origin, unlike the vehicle and the plane, whose wheels rest on
  // y = 0.
  pen.In(0xC8372D).Loft({{-4.2f, 0.05f, 0.6f, 1.1f, 0.3f},
                         {-2, 1.1f, -0.4f, 0.9f, 0.4f},
                         {1.5f, 1.25f, -0.4f, 0.8f, 0.4f},
                         {3.4f, 0.9f, -0.1f, 0.85f, 0.4f}});
  pen.In(kCream).Loft({{-1, 0.6f, 0.7f, 1.2f, 0.3f}, {1.2f, 0.7f, 0.7f, 1.4f, 0.3f}});
  pen.In(kLeather).Rod({0, 0.8f, -1.1f}, {0, 10, -1.1f}, 0.07f);
  // Sails are single triangles, so they need Leaf to show from both sides. One corner is pulled
  // 0.7 sideways, which keeps the sail out of the plane of the mast.
  pen.In(0xFFFFFF).Leaf({0, 1.8f, -1}, {0.7f, 1.8f, 3.3f}, {0, 9.8f, -1});
  pen.In(0xFFD98A).Leaf({0, 1.2f, -4.1f}, {0.7f, 1.5f, -1.2f}, {0, 8.6f, -1.2f});
}

void DrawSoldier(const Pen& pen) {
  const Pen cloth = pen.In(0xD8D8D0);
  // Flattens the chest front to back: a radius of 0.25 becomes about 0.16 deep.
  cloth.At(Scaled({}, {1, 1, 0.65f})).Lathe({{0.85f, 0.2f}, {1.4f, 0.25f}, {1.5f, 0.1f}});
  pen.In(kSkin).Lathe({{1.5f, 0.06f}, {1.56f, 0.1f}, {1.7f, 0.11f}});
  cloth.Lathe({{1.67f, 0.15f}, {1.77f, 0.12f}, {1.82f, 0}});
  pen.In(kSteel).Rod({0.1f, 1.25f, -0.1f}, {0.05f, 1.3f, -0.85f}, 0.025f);
  for (const float side : kSides) {
    cloth.Rod({0.12f * side, 0.15f, 0}, {0.1f * side, 0.9f, 0}, 0.09f);
    pen.In(kRubber).Moved({0.12f * side, 0, 0}).Box({-0.08f, 0, -0.2f}, {0.08f, 0.16f, 0.1f});
    cloth.Rod({0.28f * side, 1.4f, 0}, {0.26f * side, 1.13f, -0.12f}, 0.06f);
    // Starts where the upper arm ends. Both hands reach x = 0.07 on the weapon, one at z = -0.5
    // and the other at -0.26.
    cloth.Rod({0.26f * side, 1.13f, -0.12f}, {0.07f, 1.25f, 0.12f * side - 0.38f}, 0.05f);
  }
}

void DrawWeapon(const Pen& pen) {
  const Pen steel = pen.In(kSteel), dark = pen.In(kRubber), wood = pen.In(0x9A5F33);
  wood.Loft({{-0.5f, 0.016f, -0.018f, 0.016f, 0.5f},
             {-0.22f, 0.024f, -0.04f, 0.016f, 0.5f},
             {0.04f, 0.024f, -0.045f, 0.014f, 0.5f},
             {0.12f, 0.018f, -0.06f, -0.005f, 0.6f},
             {0.36f, 0.024f, -0.12f, 0, 0.5f}});
  steel.Loft({{-0.2f, 0.018f, 0, 0.04f, 0.5f},
              {0.02f, 0.018f, 0, 0.04f, 0.5f},
              {0.06f, 0.012f, 0, 0.02f, 0.5f}});
  // Starts at the muzzle's height, so the barrel is level, and ends exactly at kMuzzle.
  steel.Rod({0, kMuzzle.y, -0.2f}, kMuzzle, 0.01f, 12);
  dark.Box({-0.002f, 0.025f, -0.7f}, {0.002f, 0.05f, -0.685f});
  dark.Box({-0.012f, -0.13f, -0.15f}, {0.012f, -0.03f, -0.08f});
  // The bands have a half width of 0.023, a little more than the wood has at these two places, so
  // they show around it.
  for (const float z : {-0.46f, -0.3f}) {
    pen.In(0xC9A23A).Loft(
        {{z, 0.023f, -0.034f, 0.033f, 0.6f}, {z + 0.012f, 0.023f, -0.034f, 0.033f, 0.6f}});
  }
  // The mounts reach 0.055, while the underside of the scope's tube is at 0.066 - 0.012 = 0.054,
  // so they overlap slightly.
  for (const float z : {-0.14f, -0.03f})
    dark.Box({-0.006f, 0.04f, z}, {0.006f, 0.055f, z + 0.015f});
  const Pen scope = pen.At(Pose({0, 0.066f, 0.03f}, 0, -kPi / 2));
  scope.In(kRubber).Lathe({{0, 0.017f},
                           {0.03f, 0.017f},
                           {0.05f, 0.012f},
                           {0.19f, 0.012f},
                           {0.22f, 0.019f},
                           {0.26f, 0.019f}},
                          16);
  // Stands 0.001 out of the scope's near end, so that it does not share a plane with the cap.
  scope.In(kGlass).Lathe({{-0.001f, 0.013f}, {0, 0.013f}}, 16);
  pen.In(kLeather)
      .At(Scaled(Pose({-0.008f, -0.03f, -0.36f}), {0.036f, 0.034f, 0.055f}))
      .Lump(1, 0, 6);
  pen.In(0x5E6B45).Rod({-0.02f, -0.052f, -0.33f}, {-0.16f, -0.24f, -0.08f}, 0.035f, 12);
}

}  // namespace sample

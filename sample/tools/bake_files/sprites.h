// The sample's small pictures, on transparent ground.
#pragma once

#include "sample/tools/bake_files/sketch.h"

namespace sample {

Image PaintLogo(const Typeface& face);
Image PaintBrushStroke(uint32_t width, uint32_t height);
Image PaintPortrait(Vec3 uniform, float shade);
Image PaintGamepad(Vec3 color);
// A disc for one letter, and a key for two.
Image PaintButton(const Typeface& face, std::string_view label, Vec3 color);
// From 1 to 25.
Image PaintRank(int rank);
Image PaintFlag(uint32_t width, uint32_t height, Vec3 color);
Image PaintCompass(const Typeface& face);
Image PaintRing(uint32_t side);
// Four ticks, `gap` from the middle.
Image PaintCrosshair(float gap, bool with_ring);

Image PaintPlane(Vec3 color);
Image PaintTank(Vec3 color);
Image PaintJeep(Vec3 color);
Image PaintBoat(Vec3 color);

// Blades that fan out from the middle of the bottom edge.
Image PaintTuft(uint32_t width, uint32_t height, int blades, Vec3 color);
// A stem with leaves on both sides, from the left edge to the right one or from the bottom up.
Image PaintFrond(uint32_t width, uint32_t height, int leaves, Vec3 color);

}  // namespace sample

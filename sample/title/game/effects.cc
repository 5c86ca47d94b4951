/*
 * Keeps two strengths, shake and daze, that jump to 1 when set off and are worn down to 0 by
 * TickEffects. Before one is drawn it goes through a strength routine, which here returns its
 * input unchanged. ShakeMove turns the first into a small turn of the camera, DrawDaze the second
 * into a veil.
 */
#include "sample/title/game/effects.h"

#include "sample/title/base/fixed_address.h"
#include "sample/title/base/report.h"
#include "sample/title/game/timing.h"
#include "sample/title/game/widgets.h"

namespace sample {

// Each returns the strength with which to show an effect of that strength.
extern "C" float BlurStrength(float strength);
extern "C" float ShakeStrength(float strength);

namespace {

float shake = 0;
float daze = 0;

}  // namespace

ROUTINE_AT(0x82700310, float, BlurStrength)(float strength) { return strength; }
ROUTINE_AT(0x82700320, float, ShakeStrength)(float strength) { return strength; }
ROUTINE_AT(0x82700330, float, PoseShare)() { return 1; }

void Shake() { shake = 1; }

void Daze() { daze = 1; }

void TickEffects() {
  // From 1, the shake lasts a sixth of a second and the daze two thirds. Max stops both at exactly
  // 0, which ShakeMove tests for.
  shake = Max(shake - 6 * TickLength(), 0.0f);
  daze = Max(daze - 1.5f * TickLength(), 0.0f);
}

Transform ShakeMove() {
  if (shake == 0) return {};
  const float angle = Radians(0.3f) * ShakeStrength(shake);
  return Pose({}, angle * Sin(TicksRun() * 2.1f), angle);
}

void DrawDaze() {
  if (const float strength = BlurStrength(daze); strength > 0) DrawVeil(0.6f * strength);
}

void ReportEffects() {
  Report("effects blur ", BlurStrength(1), " shake ", ShakeStrength(1), " pose ", PoseShare());
}

}  // namespace sample

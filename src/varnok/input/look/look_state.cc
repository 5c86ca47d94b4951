/*
 * Gives callers the one shared look record, made on first use, and its scale and angle arithmetic.
 */
#include "varnok/input/look/look_state.h"

#include <cmath>
#include <numbers>

#include "qor/input/flags.h"
#include "qor/input/mnk.h"
#include "qor/ui/window.h"

namespace varnok {
namespace {

constexpr double kSmallestScale = 0.25;
constexpr double kFullTurn = 2 * std::numbers::pi;

}  // namespace

LookState& Look() {
  // Never destroyed, since guest threads may outlive `main`.
  static LookState& look = *new LookState;
  return look;
}

bool MouseInUse() {
  return FLAGS_mnk_mode.Get() && FLAGS_mnk_mouse.Get() && qor::input::mnk::IsMouseLookActive();
}

double WindowScale(const LookState& look) {
  const double scale = look.window ? look.window->dpi_scale() : 1.0;
  // A scale of 0.25 or less counts as 1.0, as does having no window.
  return scale > kSmallestScale ? scale : 1.0;
}

double Wrapped(double angle) {
  // fmod keeps the sign of the angle and stays under a full turn, so one correction is enough: 4
  // becomes about -2.28.
  double wrapped = std::fmod(angle, kFullTurn);
  if (wrapped > std::numbers::pi) wrapped -= kFullTurn;
  if (wrapped < -std::numbers::pi) wrapped += kFullTurn;
  return wrapped;
}

double KeptPositive(double angle) {
  // -1 becomes about 5.28.
  const double kept = std::fmod(angle, kFullTurn);
  return kept < 0 ? kept + kFullTurn : kept;
}

}  // namespace varnok

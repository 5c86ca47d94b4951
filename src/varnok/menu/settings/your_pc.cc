/*
 * Words three facts about the player's computer: the card, the desktop mode and the preset picked
 * for it. YourPc gathers them from the settings, the display and the game's benchmark, and each
 * has its own text for when the value is not known.
 */
#include <fmt/format.h>

#include <cmath>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/screen.h"
#include "varnok/menu/settings/side_panel.h"
#include "varnok/settings/presets.h"

namespace varnok::menu {
namespace {

// Removed in this order. "Intel(R) " has to come before "(R) ", or "Intel(R) X" would shrink to
// "IntelX" and keep the vendor.
constexpr std::string_view kVendorWords[] = {"NVIDIA ",   "GeForce ", "AMD ", "Radeon ",
                                             "Intel(R) ", "Intel ",   "(R) ", "(TM) "};

std::string GraphicsCard(const GameMenu& menu) {
  std::string name = menu.settings.Get("nis_support_gpu");
  for (std::string_view word : kVendorWords) name = qor::ReplaceAll(name, word, "");
  return name.empty() ? "Not known yet" : name;
}

std::string Desktop(const GameMenu& menu) {
  const DisplayMode mode = ChosenDesktop(menu);
  if (mode.width <= 0) return "Not known";
  return fmt::format("{} × {} · {} Hz", mode.width, mode.height, std::lround(mode.refresh));
}

std::string ChosenPreset(const GameMenu& menu) {
  if (menu.settings.View("auto_detect_gpu").empty()) return "Not run yet";
  // The card is timed in one run only.
  double ratio = GpuRatio(menu.game->GpuBenchmarkResult().value_or(0));
  // Without a ratio from this run, the stored one is used. If that is not above zero either, the
  // preset is still named, with a note.
  if (ratio <= 0) ratio = menu.settings.Number(kGpuRatioKey);
  return fmt::format("{}{}", kTierPresets[TierForRatio(ratio)],
                     ratio > 0 ? "" : " (not timed yet)");
}

}  // namespace

std::array<PcFact, 3> YourPc(const GameMenu& menu) {
  return {{{"Graphics card", GraphicsCard(menu)},
           {"Display", Desktop(menu)},
           {"Preset chosen for you", ChosenPreset(menu)}}};
}

}  // namespace varnok::menu

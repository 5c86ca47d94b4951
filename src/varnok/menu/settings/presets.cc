// Setting many graphics flags at once: by a preset, or by the tier that the GPU has earned.
#include "varnok/settings/presets.h"

#include <algorithm>
#include <cmath>

#include "qor/base/text.h"
#include "qor/cvar/flag_text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/screen.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// Indexed by tier, slowest first, and used only in the log line of `ApplyTier`. It needs an entry
// for each tier up to `kFastTier`, and its wording has to follow the presets by hand.
constexpr std::string_view kTiers[] = {
    "slow: the Low preset (FSR 1 Performance, AO and GI off, grass to 45 m)",
    "middle: the Medium preset (FSR 1 Quality, shadows Original, AO and GI Low, grass to 180 m)",
    "fast: the High preset (FSR 1 Quality, shadows High, AO and GI at Medium, grass to the whole "
    "map)",
};

// The number of presets for a name that is none of theirs.
size_t PresetNamed(std::string_view name) {
  const auto& presets = GraphicsPresets();
  return std::ranges::find(presets, name, &GraphicsPreset::name) - presets.begin();
}

// A player who chose NIS keeps it where a preset names FSR 1.
bool KeepsNis(const GameMenu& menu, std::string_view flag, std::string_view value) {
  // With "nis" set and supported, a preset's "fsr" is skipped and "nis" stays; a preset's other
  // scaling values still apply.
  return flag == "prismark_scaling" && value == "fsr" && menu.Cvar(flag) == "nis" &&
         menu.settings.Is("nis_support", "1");
}

// Below the fast tier this is 60. The fast tier takes the highest rate on offer but no less than
// 60: 60, 120 and 144 give 144.
int FrameRateOfTier(const GameMenu& menu, int tier) {
  int rate = 60;
  if (tier != kFastTier) return rate;
  for (const std::string& offered : menu.OfferedRates()) {
    rate = std::max(rate, qor::LeadingInteger<int>(offered));
  }
  return rate;
}

}  // namespace

int CurrentGraphicsPreset(const GameMenu& menu) {
  const auto holds = [&](const auto& setting) {
    return PresetValueMatches(setting.first, menu.Cvar(setting.first), setting.second);
  };
  const auto& presets = GraphicsPresets();
  // A preset counts only while all its values hold, so one changed flag is enough for -1. If two
  // presets match, the earlier one is reported.
  const auto found = std::ranges::find_if(presets, [&](const GraphicsPreset& preset) {
    return std::ranges::all_of(preset.values, holds);
  });
  return found == presets.end() ? -1 : static_cast<int>(found - presets.begin());
}

void ApplyGraphicsPreset(GameMenu& menu, size_t index, std::string_view note) {
  // Also catches the index that `PresetNamed` gives for an unknown or empty name, which makes
  // `PresetBack` do nothing when there is no preset to return to.
  if (index >= GraphicsPresets().size()) return;
  const GraphicsPreset& preset = GraphicsPresets()[index];
  for (const auto& [flag, value] : preset.values) {
    if (!KeepsNis(menu, flag, value)) menu.SetCvar(flag, value);
  }
  // Remembered by name, so that `PresetToGoBackTo` can still offer it after the player has changed
  // single flags.
  menu.settings.Store("graphics_preset", preset.name);
  QOR_LOG_INFO("VN settings: graphics preset {}{}", preset.name, note);
}

std::string PresetToGoBackTo(const GameMenu& menu) {
  // Nothing to go back to while the flags still match a preset, whichever one that is.
  if (!ShowsGraphics(menu.settings_view) || CurrentGraphicsPreset(menu) >= 0) return {};
  return menu.settings.Get("graphics_preset");
}

void PresetBack(GameMenu& menu) {
  ApplyGraphicsPreset(menu, PresetNamed(PresetToGoBackTo(menu)), " (back to the preset)");
}

FlagValues TierSettings(int tier) {
  FlagValues values{{"prismark_sharpness", "0.250000"}};
  // `ApplyTier` sets the values in list order, so where the preset names one of these flags too,
  // the preset's value is the one that stays.
  if (tier > 0) values.emplace_back("native_ao_strength", "2");
  // The index is not checked here: the names in `kTierPresets` must all be names of presets. The
  // tier is bounded, so -1 acts as 0.
  const FlagValues& preset =
      GraphicsPresets()[PresetNamed(kTierPresets[std::clamp(tier, 0, kFastTier)])].values;
  values.insert(values.end(), preset.begin(), preset.end());
  return values;
}

void ApplyTier(GameMenu& menu, int tier, double ratio, std::string_view note) {
  // Bounded before use because `kTiers` is indexed with it below.
  tier = std::clamp(tier, 0, kFastTier);
  const int rate = FrameRateOfTier(menu, tier);
  // A ratio of 0 or less means that the GPU was not timed; a ratio stored earlier is then left
  // alone.
  if (ratio > 0) menu.settings.Set(kGpuRatioKey, qor::cvar::ToText(ratio));
  menu.settings.Set("frame_rate", std::to_string(rate));
  menu.settings.Store("vsync", "off");
  menu.ApplyFrameRate();
  // Set directly, without the exception for NIS that `ApplyGraphicsPreset` makes.
  for (const auto& [flag, value] : TierSettings(tier)) menu.SetCvar(flag, value);
  QOR_LOG_INFO(
      "VN launcher: auto detect{}: {} FPS for a {} Hz screen, FXAA; the GPU {} ({:.1f} times an "
      "RTX 4070 Ti's time), so {}",
      note, rate, std::lround(ChosenDesktop(menu).refresh), ratio > 0 ? "timed" : "not timed yet",
      ratio, kTiers[tier]);
}

}  // namespace varnok::menu

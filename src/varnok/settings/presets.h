// The graphics presets, and the tier that a GPU's timing earns.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok {

// Flag names with their values, in the order in which they are set.
using FlagValues = std::vector<std::pair<std::string, std::string>>;

struct GraphicsPreset {
  std::string name;
  FlagValues values;
};

// From "Potato" to "Ultra".
const std::vector<GraphicsPreset>& GraphicsPresets();

// Whether a flag's value counts as the one that a preset gives it.
bool PresetValueMatches(std::string_view flag, std::string_view current, std::string_view preset);

// By tier.
inline constexpr auto kTierPresets = std::to_array<std::string_view>({"Low", "Medium", "High"});
inline constexpr int kFastTier = 2;
// The settings key that keeps the ratio once the GPU has been timed.
inline constexpr std::string_view kGpuRatioKey = "auto_detect_ratio";

// The benchmark's time over that of the reference GPU; 0 without a time.
constexpr double GpuRatio(double time) { return time > 0 ? time / 5.58 : 0; }
constexpr int TierForRatio(double ratio) { return ratio <= 4 ? kFastTier : ratio <= 10 ? 1 : 0; }

}  // namespace varnok

/*
 * Turns a table of flags and presets into a list of presets that is built once and then shared. A
 * row is a flag and a column a preset; BuildPresets walks down each column, so the order of the
 * rows becomes the order in which the flags are set.
 */
#include "varnok/settings/presets.h"

#include <array>

#include "varnok/settings/same_value.h"

namespace varnok {
namespace {

// A name's position picks its column in every row, so names and values must be moved together.
constexpr std::array kPresetNames{"Potato", "Low", "Medium", "High", "Ultra"};

struct PresetRow {
  std::string_view flag;
  // An empty value leaves the flag as it is.
  std::array<std::string_view, kPresetNames.size()> values;
};

constexpr PresetRow kPresetRows[] = {
    {"vn_post_aa", {"off", "fxaa", "fxaa", "fxaa", "fxaa"}},
    {"prismark_antialiasing", {"", "", "", "", "fxaa"}},
    {"prismark_scaling", {"fsr", "fsr", "fsr", "fsr", "bilinear"}},
    {"vn_upscaler_mode", {"performance", "performance", "quality", "quality", ""}},
    {"prismark_shadow_scale", {"0.000000", "0.000000", "0.000000", "2.000000", "4.000000"}},
    {"anisotropic_override", {"0", "2", "4", "5", "5"}},
    {"native_ao_mode", {"0", "0", "1", "1", "1"}},
    {"native_ao_samples", {"", "", "1", "2", "3"}},
    {"native_gi_mode", {"0", "0", "1", "1", "1"}},
    {"native_gi_quality", {"", "", "1", "2", "3"}},
    {"native_gi_distance", {"", "", "1", "2", "3"}},
    {"native_grass_radius", {"45.000000", "45.000000", "180.000000", "1440.000000", "1440.000000"}},
    {"prismark_hd_textures", {"false", "false", "", "", ""}},
};

std::vector<GraphicsPreset> BuildPresets() {
  std::vector<GraphicsPreset> presets;
  for (size_t column = 0; column < kPresetNames.size(); ++column) {
    GraphicsPreset& preset = presets.emplace_back(GraphicsPreset{kPresetNames[column]});
    for (const PresetRow& row : kPresetRows) {
      // An empty cell adds no entry, so presets differ in length: of the 13 rows, "Potato" sets 9
      // flags and "Ultra" 11.
      if (!row.values[column].empty()) preset.values.emplace_back(row.flag, row.values[column]);
    }
  }
  return presets;
}

}  // namespace

const std::vector<GraphicsPreset>& GraphicsPresets() {
  // Built at the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<GraphicsPreset> presets = BuildPresets();
  return presets;
}

bool PresetValueMatches(std::string_view flag, std::string_view current, std::string_view preset) {
  // Numbers match across spellings, as "2" and "2.000000" do. A player on nis still matches a
  // preset that asks for fsr, but not the reverse.
  return SameValue(current, preset) ||
         (flag == "prismark_scaling" && current == "nis" && preset == "fsr");
}

}  // namespace varnok

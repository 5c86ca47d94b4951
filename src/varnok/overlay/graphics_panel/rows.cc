/*
 * Holds the table of settings and translates between a setting's stored text, the text shown for
 * it and the stored text one step away. A row with choices goes through ChoiceFor, and a row
 * without any is a slider and goes through SliderValue. Stepped starts from what ValueText shows,
 * so the player steps from what is on the screen. The table is built once and its rows keep their
 * addresses, which Trial relies on as map keys.
 */
#include "varnok/overlay/graphics_panel/rows.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qor/cvar/flag.h"

namespace varnok::panel {
namespace {

constexpr bool kNextStart = true;

// Keep the rows of a section together, since a heading is drawn wherever the section differs from
// the row before. RowList starts on index 3, so that one press down reaches the first row that can
// be changed; a row added or removed above that point shifts this.
std::vector<Row> MakeRows() {
  const std::vector<Choice> numbered_switch{{"Off", "0"}, {"On", "1"}};
  // A choice's value is written to the flag as it stands, so switches come in two spellings, 0 and
  // 1 or false and true.
  const std::vector<Choice> bool_switch{{"Off", "false"}, {"On", "true"}};
  const std::vector<Choice> quality{{"Low", "1"}, {"Medium", "2"}, {"High", "3"}};
  // clang-format off
  return {
      {"ANTIALIASING", "Mode", "prismark_antialiasing", {{"Off", "off"}, {"FXAA", "fxaa"}},
       kNextStart},
      {"RESOLUTION", "Sharpness", "prismark_sharpness",
       {{"Off", "0.000000"}, {"Low", "0.250000"}, {"Medium", "0.500000"}, {"High", "0.800000"},
        {"Upscaler's", "-1.000000"}}, kNextStart},
      {"RESOLUTION", "Upscaler", "prismark_scaling",
       {{"Off", "bilinear"}, {"AMD FSR 1", "fsr"}, {"NVIDIA NIS", "nis"}}, kNextStart},
      {"RESOLUTION", "Upscaler mode", "vn_upscaler_mode",
       {{"Native", "native"}, {"Quality", "quality"}, {"Balanced", "balanced"},
        {"Performance", "performance"}}, kNextStart},
      {"LIGHTING", "Ambient occlusion", "native_ao_mode", numbered_switch},
      {"LIGHTING", "AO strength", "native_ao_strength",
       {{"Light", "1"}, {"Medium", "2"}, {"Strong", "3"}}},
      {"LIGHTING", "AO quality", "native_ao_samples", quality},
      {"LIGHTING", "Global illumination", "native_gi_mode", numbered_switch},
      {"LIGHTING", "GI quality", "native_gi_quality", quality},
      {"LIGHTING", "GI distance", "native_gi_distance",
       {{"Near", "1"}, {"Medium", "2"}, {"Far", "3"}, {"Full", "4"}}},
      {"SHADOWS AND EFFECTS", "Shadow quality", "prismark_shadow_scale",
       {{"Original", "0.000000"}, {"High", "2.000000"}, {"Ultra", "4.000000"}}, kNextStart},
      {"SHADOWS AND EFFECTS", "Motion blur", "vn_motion_blur", bool_switch},
      {"SHADOWS AND EFFECTS", "Camera shake", "vn_camera_shake", bool_switch},
      {.section = "PICTURE", .label = "Brightness", .name = "vn_brightness",
       .slider = {-50, 50, 5, "{:+.0f}"}},
      {.section = "PICTURE", .label = "Gamma", .name = "vn_gamma",
       .slider = {0.5f, 1.5f, 0.05f, "{:.2f}"}},
      {.section = "PICTURE", .label = "Field of view", .name = "vn_fov",
       .slider = {60, 120, 2, "{:.0f}°", /*unset=*/86}},
      {"FRAME RATE", "Frame rate cap", kFrameRate,
       {{"30", "30"}, {"60", "60"}, {"90", "90"}, {"120", "120"}, {"150", "150"}, {"180", "180"},
        {"240", "240"}, {"Unlimited", "unlimited"}}},
      {"SHOW", "Performance metrics", "vn_performance_metrics",
       {{"Off", "off"}, {"FPS only", "fps"}, {"Full", "full"}}},
      {"EXPERIMENTAL", "Grass and shrubs", "native_grass", bool_switch},
      {"EXPERIMENTAL", "Grass distance", "native_grass_radius",
       {{"Low", "45.000000"}, {"Medium", "90.000000"}, {"High", "180.000000"},
        {"Extreme", "360.000000"}, {"Full map", "1440.000000"}}},
  };
  // clang-format on
}

// The copy gives strtod the terminating null that a view need not have. Text that doesn't start
// with a number gives 0.
double NumberOf(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

double SliderValue(const Slider& slider, std::string_view text) {
  const double value = NumberOf(text);
  // A field of view of 0 counts as 86, so one step up from it gives 88. Brightness has no unset
  // value, so its negative numbers stay as they are.
  return slider.unset > 0 && value <= 0 ? slider.unset : value;
}

// Matches by text, or by number where both sides are plain, so "0.25" finds "0.250000". Without
// the plain test, "fxaa" and "off" would both read as 0 and match. A minus sign is not plain, so
// negative values need the exact text. The result points into the row.
const Choice* ChoiceFor(const Row& row, std::string_view value) {
  const auto is_plain_number = [](std::string_view text) {
    return text.find_first_not_of("0123456789.") == text.npos;
  };
  for (const Choice& choice : row.choices) {
    if (value == choice.value || (is_plain_number(value) && is_plain_number(choice.value) &&
                                  NumberOf(value) == NumberOf(choice.value))) {
      return &choice;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const Row> Rows() {
  static const std::vector<Row> rows = MakeRows();
  return rows;
}

std::string ValueText(const Row& row, std::string_view value) {
  if (row.choices.empty())
    return fmt::format(fmt::runtime(row.slider.format), SliderValue(row.slider, value));
  if (const Choice* choice = ChoiceFor(row, value)) return choice->label;
  // A value that no choice has is shown raw, such as a frame rate of 75, unless it is negative.
  return std::string(NumberOf(value) < 0 ? "Default" : value);
}

std::string Stepped(const Row& row, std::string_view value, int direction) {
  if (row.choices.empty()) {
    const Slider& slider = row.slider;
    const double moved = qor::cvar::Bounded(SliderValue(slider, value) + direction * slider.step,
                                            slider.min, slider.max);
    // Rounding to a whole number of steps keeps float error from building up and brings odd values
    // onto the grid: brightness 7 goes up to 12, which rounds to 10. A slider's ends must be
    // multiples of its step, or the rounding could pass them.
    return fmt::format("{:g}", std::round(moved / slider.step) * slider.step);
  }
  // The step starts from what the row shows: the last choice of that name, else the first.
  const std::string shown = ValueText(row, value);
  const int count = row.choices.size();
  int index = 0;
  for (int i = 0; i < count; ++i) {
    if (row.choices[i].label == shown) index = i;
  }
  // Adding count lets a step down from index 0 wrap to the last choice: from 30 the frame rate
  // goes to "unlimited".
  return row.choices[(index + direction + count) % count].value;
}

}  // namespace varnok::panel

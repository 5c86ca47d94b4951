// The settings that the graphics panel offers, and how their values read and step.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::panel {

// The one row that is no flag: a key of the settings file.
inline constexpr std::string_view kFrameRate = "frame_rate";

struct Choice {
  const char* label;
  const char* value;
};

struct Slider {
  float min = 0;
  float max = 0;
  float step = 0;
  // For fmt.
  const char* format = "";
  // What a value of 0 or less stands for, when that means "the game's own".
  float unset = 0;
};

struct Row {
  std::string_view section;
  const char* label;
  // Of the flag.
  std::string_view name;
  // None for a slider.
  std::vector<Choice> choices;
  // It cannot be changed here, since it takes effect only at a start.
  bool next_start = false;
  Slider slider;
};

// Those of one section lie together.
std::span<const Row> Rows();

// What is shown for a value.
std::string ValueText(const Row& row, std::string_view value);
// The value one step up (+1) or down (-1). Choices wrap; a slider stops at its ends.
std::string Stepped(const Row& row, std::string_view value, int direction);

}  // namespace varnok::panel

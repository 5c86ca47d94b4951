/*
 * Turns a mask of held inputs into the buttons that they press, through a table read from the
 * remap flags, and finds the inputs and key binds behind one button.
 */
#include "varnok/input/flags/remap.h"

#include <algorithm>

namespace varnok {
namespace {

const RemappableButton* FindButton(std::string_view name) {
  const auto found = std::ranges::find(kButtons, name, &RemappableButton::name);
  return found == kButtons.end() ? nullptr : found;
}

}  // namespace

uint32_t BitOf(std::string_view name) {
  const RemappableButton* button = FindButton(name);
  return button ? button->bit : 0;
}

Remap ReadRemap() {
  Remap remap;
  std::ranges::transform(kButtons, remap.begin(), [](const RemappableButton& input) {
    const std::string target = input.remap->Get();
    // An empty flag leaves the input as itself, while an unknown name gives 0, so that the input
    // presses nothing.
    return target.empty() ? input.bit : BitOf(target);
  });
  return remap;
}

uint32_t Remapped(const Remap& remap, uint32_t inputs) {
  uint32_t buttons = 0;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    if (inputs & kButtons[i].bit) buttons |= remap[i];
  }
  return buttons;
}

std::vector<std::string> ButtonsPressing(const std::string& button) {
  const uint32_t bit = BitOf(button);
  // Otherwise 0 would match the inputs that press nothing.
  if (bit == 0) return {};
  const Remap remap = ReadRemap();
  std::vector<std::string> inputs;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    if (remap[i] != bit) continue;
    // With a remapped to "b", asking for b appends a, then puts b before it.
    inputs.emplace(kButtons[i].bit == bit ? inputs.begin() : inputs.end(), kButtons[i].name);
  }
  return inputs;
}

std::vector<const char*> KeybindsPressing(const std::string& input, bool seated) {
  const RemappableButton* button = FindButton(input);
  if (!button) return {};
  // In a seat the left trigger's keys stand for rb, and lt takes the left stick's.
  if (seated && input == "lt") return {"keybind_lstick_up"};
  if (seated && input == "lb") return {"keybind_lstick_down", button->key_bind};
  if (seated && input == "rb") return {"keybind_left_trigger", button->key_bind};
  return {button->key_bind};
}

}  // namespace varnok

#include "varnok/menu/settings/row.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "varnok/menu/core/game_menu.h"
#include "varnok/settings/startup.h"

namespace varnok::menu {

std::string SettingRow::ValueText() const {
  if (slider) return SliderText(value);
  if (choices.empty()) return value_text;
  return choices[std::clamp<int>(choice, 0, choices.size() - 1)];
}

std::string SettingRow::SliderText(float at) const {
  return slider_text ? slider_text(at) : fmt::format("{:f}", at);
}

void SettingRow::Clear() {
  group.clear();
  label.clear();
  help.clear();
  choices.clear();
  choice = 0;
  on_choice = nullptr;
  value_text.clear();
  slider = false;
  min = 0;
  max = 1;
  step = 1;
  value = 0;
  on_slide = nullptr;
  slider_text = nullptr;
  action = nullptr;
  disabled = false;
  disabled_note.clear();
  slots.clear();
  slot = 0;
  capture_slot = -1;
  on_slot = nullptr;
  on_slot_step = nullptr;
  restart_key.clear();
  preview = Preview::kNone;
}

void SettingRow::LockIf(bool locked, std::string_view note) {
  if (!locked) return;
  disabled = true;
  disabled_note = note;
}

std::string Percent(float value) { return fmt::format("{}%", std::lround(value)); }

bool IsOnText(std::string_view value) { return value == "1" || value == "on" || value == "true"; }

bool IsOn(const GameMenu& menu, std::string_view flag) { return IsOnText(menu.Cvar(flag)); }

void SetGameValue(GameMenu& menu, const GameOptions& options, std::string_view value) {
  for (const std::string& name : options.names) {
    menu.settings.Set(fmt::format("game.{}.{}", options.section, name), value);
  }
  menu.settings.Save();
  menu.RefreshGameFlipY();
  if (!menu.game_menu_seen) return;
  for (const std::string& name : options.names) {
    menu.game->GameCommand("setSetting", fmt::format("{},{},{}", options.section, name, value));
  }
  menu.game->GameCommand("applySettings", options.section);
}

namespace {

// The rows of the last frame, waiting for the next build.
struct SpareRows {
  SettingRows rows;
};

}  // namespace

void RecycleRows(GameMenu& menu, SettingRows rows) {
  SettingRows& spare = menu.State<SpareRows>().rows;
  if (rows.capacity() > spare.capacity()) spare = std::move(rows);
}

RowList::RowList(GameMenu& owner) : menu(owner), rows_(std::move(owner.State<SpareRows>().rows)) {
  rows_.reserve(kMostRows);
}

SettingRows RowList::Take() {
  rows_.resize(used_);
  used_ = 0;
  return std::move(rows_);
}

SettingRow& RowList::NextRow() {
  if (used_ < std::ssize(rows_)) {
    SettingRow& row = rows_[used_++];
    row.Clear();
    return row;
  }
  ++used_;
  return rows_.emplace_back();
}

SettingRow& RowList::Info(std::string_view label, std::string_view help, std::string value_text) {
  SettingRow& row = NextRow();
  row.group = group_;
  row.label = label;
  row.help = help;
  row.value_text = value_text;
  return row;
}

SettingRow& RowList::Action(std::string_view label, std::string_view help, std::string value_text,
                            std::function<void()> action) {
  SettingRow& row = Info(label, help, std::move(value_text));
  row.action = std::move(action);
  return row;
}

namespace {

// Shows the labels as the row's choices, on the last option whose value is `current`. The options
// keep only their values, for the row's handler.
void ShowOptions(SettingRow& row, RowList::Options& options, std::string_view current) {
  row.choices.reserve(options.size());
  for (RowList::Option& option : options) {
    if (option.value == current) row.choice = static_cast<int>(row.choices.size());
    row.choices.push_back(std::move(option.label));
  }
}

// Marks the row of a start-time flag.
void NoteStartFlag(SettingRow& row, std::string_view flag) {
  if (std::ranges::find(kStartCvars, flag) != kStartCvars.end()) row.restart_key = CvarKey(flag);
}

}  // namespace

SettingRow& RowList::Pick(std::string_view label, std::string_view help, Options options,
                          std::string_view current, std::function<void(const std::string&)> apply) {
  SettingRow& row = Info(label, help);
  ShowOptions(row, options, current);
  row.on_choice = [options = std::move(options), apply = std::move(apply)](int index) {
    apply(options[index].value);
  };
  return row;
}

SettingRow& RowList::ChoiceOf(std::string_view label, std::string_view help, std::string_view flag,
                              Options options, std::string_view current) {
  SettingRow& row = Info(label, help);
  ShowOptions(row, options, current);
  row.on_choice = [&menu = menu, flag = std::string(flag), options = std::move(options)](
                      int index) { menu.SetCvar(flag, options[index].value); };
  NoteStartFlag(row, flag);
  return row;
}

SettingRow& RowList::Choice(std::string_view label, std::string_view help, std::string_view flag,
                            Options options) {
  return ChoiceOf(label, help, flag, std::move(options), menu.Cvar(flag));
}

SettingRow& RowList::Toggle(std::string_view label, std::string_view help, std::string_view flag,
                            std::string off_label, std::string on_label) {
  SettingRow& row = Info(label, help);
  row.choices.push_back(std::move(off_label));
  row.choices.push_back(std::move(on_label));
  row.choice = IsOnText(menu.Cvar(flag));
  row.on_choice = [&menu = menu, flag = std::string(flag)](int on) {
    menu.SetCvar(flag, on ? "true" : "false");
  };
  NoteStartFlag(row, flag);
  return row;
}

SettingRow& RowList::SliderAt(std::string_view label, std::string_view help, Range range,
                              double value) {
  SettingRow& row = Info(label, help);
  row.slider = true;
  row.min = range.min;
  row.max = range.max;
  row.step = range.step;
  row.value = static_cast<float>(std::clamp<double>(value, range.min, range.max));
  row.slider_text = Percent;
  return row;
}

SettingRow& RowList::Slider(std::string_view label, std::string_view help, std::string_view flag,
                            Range range, std::function<std::string(float)> text) {
  const std::string stored = menu.Cvar(flag);
  double value = stored.empty() ? range.fallback : LeadingNumber(stored);
  if (value < range.min && range.fallback >= range.min) value = range.fallback;
  SettingRow& row = SliderAt(label, help, range, value);
  row.slider_text = std::move(text);
  row.on_slide = [&menu = menu, flag = std::string(flag)](float to) {
    menu.SetCvar(flag, fmt::format("{:g}", to));
  };
  return row;
}

SettingRow& RowList::GameChoice(std::string_view label, std::string_view help,
                                GameOptions game_options, std::string_view fallback,
                                Options options) {
  const std::string current = menu.GameValue(game_options.section, game_options.names[0], fallback);
  return Pick(label, help, std::move(options), current,
              [&menu = menu, target = std::move(game_options)](const std::string& value) {
                SetGameValue(menu, target, value);
              });
}

SettingRow& RowList::GameSlider(std::string_view label, std::string_view help,
                                GameOptions game_options) {
  const std::string stored = menu.GameValue(game_options.section, game_options.names[0], "");
  SettingRow& row =
      SliderAt(label, help, {0, 100, 5}, stored.empty() ? 50 : LeadingNumber(stored) * 100);
  row.on_slide = [&menu = menu, target = std::move(game_options)](float to) {
    SetGameValue(menu, target, fmt::format("{:g}", std::clamp(to, 0.0f, 100.0f) / 100));
  };
  return row;
}

}  // namespace varnok::menu

/*
 * Builds the rows of a settings tab and turns a change in one into a stored flag or game option.
 * The rows go round in a loop: `RowList` takes the last frame's from the menu's state, the
 * builders overwrite them in place, `Take` hands them out and `RecycleRows` returns them. Texts
 * and values are written anew in each build, while handlers are kept as long as the row at the
 * same position has the same `handlers_of` key. Whatever a handler captures must therefore be part
 * of that key.
 */
#include "varnok/menu/settings/row.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/cvar/flag.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/settings/startup.h"

namespace varnok::menu {

std::string SettingRow::ValueText() const {
  if (slider) return SliderText(value);
  // Has to come before the clamp, which needs at least one choice for its upper bound.
  if (choices.empty()) return value_text;
  return choices[std::clamp<int>(choice, 0, choices.size() - 1)];
}

std::string SettingRow::SliderText(float at) const {
  // Without a formatter of its own the value gets six decimals: 0.5 reads "0.500000".
  return slider_text ? slider_text(at) : fmt::format("{:f}", at);
}

// A field added to `SettingRow` must be reset here too, or a recycled row would show what another
// row left in it.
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
  handlers_of.clear();
}

void SettingRow::LockIf(bool locked, std::string_view note) {
  // Returning early leaves an earlier lock in place, so conditions can be checked one after
  // another; the note of the last one that holds is shown.
  if (!locked) return;
  disabled = true;
  disabled_note = note;
}

std::string Percent(float value) { return fmt::format("{}%", std::lround(value)); }

bool IsOnText(std::string_view value) { return value == "1" || value == "on" || value == "true"; }

bool IsOn(const GameMenu& menu, std::string_view flag) { return IsOnText(menu.Cvar(flag)); }

void SetGameValue(GameMenu& menu, const GameOptions& options, std::string_view value) {
  const auto given = [&](auto visit) {
    for (std::string_view name : options.names) {
      if (!name.empty()) visit(name);
    }
  };
  given([&](std::string_view name) {
    menu.settings.Set(fmt::format("game.{}.{}", options.section, name), value);
  });
  // Saved before the check below, so a value chosen before the game has reached its menu is kept
  // although no command is sent.
  menu.settings.Save();
  menu.RefreshGameFlipY();
  if (!menu.game_menu_seen) return;
  given([&](std::string_view name) {
    menu.game->GameCommand("setSetting", fmt::format("{},{},{}", options.section, name, value));
  });
  // Sent once, after the values of all the names, so that options changed together are applied
  // together.
  menu.game->GameCommand("applySettings", std::string(options.section));
}

namespace {

// The rows of the last frame, waiting for the next build.
struct SpareRows {
  SettingRows rows;
};

}  // namespace

void RecycleRows(GameMenu& menu, SettingRows rows) {
  SettingRows& spare = menu.State<SpareRows>().rows;
  // Keeps the roomier of the two lists, so going through a short tab does not cost the room gained
  // by a long one.
  if (rows.capacity() > spare.capacity()) spare = std::move(rows);
}

// Moving the spare rows out leaves none behind: a second list made before they are recycled starts
// empty.
RowList::RowList(GameMenu& owner) : menu(owner), rows_(std::move(owner.State<SpareRows>().rows)) {
  // With the room reserved up front, appending does not move the rows, and references to them hold
  // up to `kMostRows`.
  rows_.reserve(kMostRows);
}

SettingRows RowList::Take() {
  // Drops the rows left over from a longer build. After 30 rows, a build of 12 destroys the last
  // 18, while the list keeps its capacity.
  rows_.resize(used_);
  used_ = 0;
  return std::move(rows_);
}

SettingRow& RowList::NextRow(std::string_view handlers_of) {
  if (used_ == std::ssize(rows_)) {
    ++used_;
    SettingRow& row = rows_.emplace_back();
    row.handlers_of = handlers_of;
    return row;
  }
  SettingRow& row = rows_[used_++];
  // An empty key never counts as the same, so rows made through `Info` start without handlers.
  if (handlers_of.empty() || row.handlers_of != handlers_of) {
    row.Clear();
    row.handlers_of = handlers_of;
    return row;
  }
  // The same handlers, and the room of the labels for their texts.
  auto on_choice = std::move(row.on_choice);
  auto on_slide = std::move(row.on_slide);
  auto choices = std::move(row.choices);
  auto kept = std::move(row.handlers_of);
  row.Clear();
  row.on_choice = std::move(on_choice);
  row.on_slide = std::move(on_slide);
  row.choices = std::move(choices);
  row.handlers_of = std::move(kept);
  return row;
}

SettingRow& RowList::Begin(std::string_view label, std::string_view help,
                           std::string_view handlers_of) {
  SettingRow& row = NextRow(handlers_of);
  row.group = group_;
  row.label = label;
  row.help = help;
  return row;
}

SettingRow& RowList::Info(std::string_view label, std::string_view help, std::string value_text) {
  SettingRow& row = Begin(label, help, {});
  row.value_text = std::move(value_text);
  return row;
}

SettingRow& RowList::Action(std::string_view label, std::string_view help, std::string value_text,
                            std::function<void()> action) {
  SettingRow& row = Info(label, help, std::move(value_text));
  row.action = std::move(action);
  return row;
}

namespace {

// Names what a builder makes a row's handlers of, in one text. Valid until the next call.
class HandlerKey {
 public:
  explicit HandlerKey(std::string_view builder) { text().assign(builder); }

  HandlerKey& Add(std::string_view part) {
    // The zero byte keeps the parts apart: without it, "ab" with "c" and "a" with "bc" would give
    // the same key.
    text().append(1, '\0').append(part);
    return *this;
  }
  HandlerKey& Add(const GameOptions& options) {
    Add(options.section);
    for (std::string_view name : options.names) Add(name);
    return *this;
  }
  HandlerKey& Add(RowList::Options options) {
    // Labels are left out, as no handler uses them: a changed label shows up without a new
    // handler.
    for (const RowList::Option& option : options) Add(option.value);
    return *this;
  }

  operator std::string_view() const { return text(); }

 private:
  // One for the thread, so that a build allocates nothing once it fits the longest.
  static std::string& text() {
    thread_local std::string key;
    return key;
  }
};

// The labels as the row's choices, in the room of those it had, on the last option whose value
// is `current`.
void ShowOptions(SettingRow& row, RowList::Options options, std::string_view current) {
  row.choices.resize(options.size());
  for (size_t index = 0; index < options.size(); ++index) {
    row.choices[index].assign(options[index].label);
    // If no value matches, `choice` keeps the 0 that a fresh or cleared row has, which is the
    // first option.
    if (options[index].value == current) row.choice = static_cast<int>(index);
  }
}

// Owned copies, because the options are only views that may end with the builder's call, while the
// handler lives on.
std::vector<std::string> ValuesOf(RowList::Options options) {
  std::vector<std::string> values;
  values.reserve(options.size());
  for (const RowList::Option& option : options) values.emplace_back(option.value);
  return values;
}

// Marks the row of a start-time flag, in the key's own memory, which a recycled row keeps.
void NoteStartFlag(SettingRow& row, std::string_view flag) {
  if (std::ranges::find(kStartCvars, flag) != kStartCvars.end()) {
    row.restart_key.assign(kCvarPrefix).append(flag);
  }
}

// The game's options, kept by a handler.
struct GameTarget {
  explicit GameTarget(const GameOptions& options) : section(options.section) {
    for (size_t index = 0; index < names.size(); ++index) names[index] = options.names[index];
  }
  // Views into this object's own strings, so the result must not outlive it.
  GameOptions View() const { return {section, {names[0], names[1]}}; }

  std::string section;
  std::array<std::string, 2> names;
};

}  // namespace

SettingRow& RowList::Pick(std::string_view label, std::string_view help, Options options,
                          std::string_view current, std::function<void(const std::string&)> apply) {
  SettingRow& row = Info(label, help);
  ShowOptions(row, options, current);
  // Made anew in each build: `apply` is an arbitrary function, and no key could tell whether it is
  // still the same.
  row.on_choice = [values = ValuesOf(options), apply = std::move(apply)](int index) {
    apply(values[index]);
  };
  return row;
}

SettingRow& RowList::Choice(std::string_view label, std::string_view help, std::string_view flag,
                            Options options, std::string_view current) {
  SettingRow& row = Begin(label, help, HandlerKey("choice").Add(flag).Add(options));
  ShowOptions(row, options, current);
  if (!row.on_choice) {
    // Captures the menu itself and not this list, which is gone by the time the player changes the
    // row. The index must be one of the row's choices.
    row.on_choice = [&menu = menu, flag = std::string(flag),
                     values = ValuesOf(options)](int index) { menu.SetCvar(flag, values[index]); };
  }
  NoteStartFlag(row, flag);
  return row;
}

SettingRow& RowList::Choice(std::string_view label, std::string_view help, std::string_view flag,
                            Options options) {
  return Choice(label, help, flag, options, menu.Cvar(flag));
}

SettingRow& RowList::Toggle(std::string_view label, std::string_view help, std::string_view flag,
                            std::string_view off_label, std::string_view on_label) {
  SettingRow& row = Begin(label, help, HandlerKey("toggle").Add(flag));
  const Option options[] = {{off_label, "off"}, {on_label, "on"}};
  // No current value is passed, as this only fills in the labels. The next line picks the side, so
  // that "1" and "true" count as on like "on" does.
  ShowOptions(row, options, {});
  row.choice = IsOnText(menu.Cvar(flag));
  if (!row.on_choice) {
    row.on_choice = [&menu = menu, flag = std::string(flag)](int on) {
      menu.SetCvar(flag, on ? "true" : "false");
    };
  }
  NoteStartFlag(row, flag);
  return row;
}

SettingRow& RowList::SliderAt(std::string_view label, std::string_view help, Range range,
                              double value, std::string_view handlers_of) {
  SettingRow& row = Begin(label, help, handlers_of);
  row.slider = true;
  row.min = range.min;
  row.max = range.max;
  row.step = range.step;
  // Bounded for display only; the stored value stays as it is until the player moves the slider.
  row.value = static_cast<float>(qor::cvar::Bounded(value, range.min, range.max));
  row.slider_text = Percent;
  return row;
}

SettingRow& RowList::Slider(std::string_view label, std::string_view help, std::string_view flag,
                            Range range, std::function<std::string(float)> text) {
  const std::string stored = menu.Cvar(flag);
  double value = stored.empty() ? range.fallback : LeadingNumber(stored);
  // With a minimum of 50 and a fallback of 100, a stored "0" shows as 100. A fallback that is
  // itself below the minimum is not used here, and the value goes on to be bounded.
  if (value < range.min && range.fallback >= range.min) value = range.fallback;
  SettingRow& row = SliderAt(label, help, range, value, HandlerKey("slider").Add(flag));
  // Set in each build, since the key does not cover the formatter and a recycled row has lost its
  // old one.
  row.slider_text = std::move(text);
  if (!row.on_slide) {
    row.on_slide = [&menu = menu, flag = std::string(flag)](float to) {
      menu.SetCvar(flag, fmt::format("{:g}", to));
    };
  }
  return row;
}

SettingRow& RowList::GameChoice(std::string_view label, std::string_view help,
                                const GameOptions& game_options, std::string_view fallback,
                                Options options) {
  const std::string current = menu.GameValue(game_options.section, game_options.names[0], fallback);
  SettingRow& row = Begin(label, help, HandlerKey("game").Add(game_options).Add(options));
  ShowOptions(row, options, current);
  if (!row.on_choice) {
    // Reads the first name only but writes to both, so the two options agree after a change.
    row.on_choice = [&menu = menu, target = GameTarget(game_options), values = ValuesOf(options)](
                        int index) { SetGameValue(menu, target.View(), values[index]); };
  }
  return row;
}

SettingRow& RowList::GameSlider(std::string_view label, std::string_view help,
                                const GameOptions& game_options) {
  const std::string stored = menu.GameValue(game_options.section, game_options.names[0], "");
  // Stored as a fraction: "0.35" shows as 35 and is written back as "0.35". A missing value shows
  // as 50.
  SettingRow& row =
      SliderAt(label, help, {0, 100, 5}, stored.empty() ? 50 : LeadingNumber(stored) * 100,
               HandlerKey("game slider").Add(game_options));
  if (!row.on_slide) {
    row.on_slide = [&menu = menu, target = GameTarget(game_options)](float to) {
      SetGameValue(menu, target.View(), fmt::format("{:g}", std::clamp(to, 0.0f, 100.0f) / 100));
    };
  }
  return row;
}

}  // namespace varnok::menu

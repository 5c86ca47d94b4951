// The lines of the settings tabs. They are built anew from the settings in every frame, so none
// keeps a value; a handler holds what it needs and outlives its row. UI thread only.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::menu {

class GameMenu;

// The row that shows its choices as chips, and its choice that has none.
inline constexpr std::string_view kPresetRowLabel = "Graphics preset";
inline constexpr std::string_view kCustomPreset = "Custom";

struct SettingRow {
  enum class Preview { kNone, kCrosshair, kMinimap };

  bool IsPresetRow() const { return label == kPresetRowLabel && !choices.empty(); }
  bool IsBinding() const { return !slots.empty(); }
  // A binding's slots are the controller's, two keys and two mouse buttons, or the last four.
  bool HasControllerSlot() const { return slots.size() == 5; }
  bool IsEditable() const { return !disabled && (slider || on_choice); }
  // What stands at the row's right.
  std::string ValueText() const;
  std::string SliderText(float at) const;
  // Greys the row, with the reason beneath its help.
  void LockIf(bool locked, std::string_view note);

  std::string group;
  std::string label;
  std::string help;

  std::vector<std::string> choices;
  int choice = 0;
  std::function<void(int)> on_choice;

  // Of a row that has neither choices nor a slider.
  std::string value_text;

  bool slider = false;
  float min = 0;
  float max = 1;
  float step = 1;
  float value = 0;
  std::function<void(float)> on_slide;
  std::function<std::string(float)> slider_text;

  std::function<void()> action;

  bool disabled = false;
  // Shown whenever it is not empty.
  std::string disabled_note;

  // A binding: the texts of its slots, the highlighted one and the one that waits for a press.
  std::vector<std::string> slots;
  int slot = 0;
  int capture_slot = -1;
  std::function<void(int)> on_slot;
  std::function<void(int)> on_slot_step;

  // The settings key of a start-time setting; the row is marked while that has changed.
  std::string restart_key;
  Preview preview = Preview::kNone;

  // What a builder made the handlers of: the next build of the row keeps them while it is the same.
  std::string handlers_of;

  // Back to a fresh row, keeping the room of its texts and lists for the next build.
  void Clear();
};

using SettingRows = std::vector<SettingRow>;

// "50%" for 49.5.
std::string Percent(float value);
// Whether a toggle shows the flag, or a value of it, as on.
bool IsOn(const GameMenu& menu, std::string_view flag);
bool IsOnText(std::string_view value);

// Options of the game's own that are given one value together. The first is the one that is read;
// an empty name stands for none.
struct GameOptions {
  std::string_view section;
  std::array<std::string_view, 2> names;
};

// Saves the value, and sends it to the game once that has reached its own menu.
void SetGameValue(GameMenu& menu, const GameOptions& options, std::string_view value);

// Collects the rows of a tab. Each builder appends a row to the current group and gives it for
// finishing touches; the reference lasts until the next one is added.
class RowList {
 public:
  struct Option {
    std::string_view label;
    std::string_view value;
  };
  // Read while the row is built; the row and its handler keep what they need of them.
  using Options = std::span<const Option>;
  using OptionList = std::initializer_list<Option>;

  struct Range {
    float min;
    float max;
    float step;
    // For a value that is missing or below `min`.
    float fallback = 0;
  };

  // No tab has more rows than that, so they are never moved while they are built.
  static constexpr size_t kMostRows = 40;

  // Builds into the rows that the last frame gave back, when there are any.
  explicit RowList(GameMenu& owner);

  void Group(std::string_view name) { group_ = name; }

  SettingRow& Info(std::string_view label, std::string_view help, std::string value_text = {});
  SettingRow& Action(std::string_view label, std::string_view help, std::string value_text,
                     std::function<void()> action);
  // A choice that shows the last option whose value is `current`, else the first.
  SettingRow& Pick(std::string_view label, std::string_view help, Options options,
                   std::string_view current, std::function<void(const std::string&)> apply);
  SettingRow& Pick(std::string_view label, std::string_view help, OptionList options,
                   std::string_view current, std::function<void(const std::string&)> apply) {
    return Pick(label, help, Options(options.begin(), options.size()), current, std::move(apply));
  }

  // Over a flag. A choice shows the flag's value, or `current` where that is given.
  SettingRow& Choice(std::string_view label, std::string_view help, std::string_view flag,
                     Options options);
  SettingRow& Choice(std::string_view label, std::string_view help, std::string_view flag,
                     OptionList options) {
    return Choice(label, help, flag, Options(options.begin(), options.size()));
  }
  SettingRow& Choice(std::string_view label, std::string_view help, std::string_view flag,
                     Options options, std::string_view current);
  SettingRow& Toggle(std::string_view label, std::string_view help, std::string_view flag,
                     std::string_view off_label = "Off", std::string_view on_label = "On");
  SettingRow& Slider(std::string_view label, std::string_view help, std::string_view flag,
                     Range range, std::function<std::string(float)> text = Percent);

  // Over the game's own options. The slider's is a fraction, shown in percent.
  SettingRow& GameChoice(std::string_view label, std::string_view help,
                         const GameOptions& game_options, std::string_view fallback,
                         Options options);
  SettingRow& GameChoice(std::string_view label, std::string_view help,
                         const GameOptions& game_options, std::string_view fallback,
                         OptionList options) {
    return GameChoice(label, help, game_options, fallback,
                      Options(options.begin(), options.size()));
  }
  SettingRow& GameSlider(std::string_view label, std::string_view help,
                         const GameOptions& game_options);

  int size() const { return used_; }
  SettingRows Take();

  GameMenu& menu;

 private:
  SettingRow& SliderAt(std::string_view label, std::string_view help, Range range, double value,
                       std::string_view handlers_of);

  // A row with its group, label and help. It keeps the handlers that the row in its place had in
  // the last build when they were made of the same `handlers_of`; else it has none.
  SettingRow& Begin(std::string_view label, std::string_view help, std::string_view handlers_of);
  SettingRow& NextRow(std::string_view handlers_of);

  std::string group_;
  SettingRows rows_;
  // The rows of `rows_` built so far; those after them are kept for their room.
  int used_ = 0;
};

// Hands a tab's rows back for the next build once the frame is done with them.
void RecycleRows(GameMenu& menu, SettingRows rows);

}  // namespace varnok::menu

// The settings page, as the frame and the other pages see it. UI thread only, but for `Passing`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/kit/rect.h"
#include "varnok/settings/presets.h"

namespace varnok::menu {

class GameMenu;
struct Frame;
struct Reopen;

// The values of `SettingsView::tab`.
enum SettingsTab {
  kTabDisplay,
  kTabGraphics,
  kTabAudio,
  kTabControls,
  kTabGameplay,
  kTabEnhancements,
};

// The values of `SettingsView::controls_sub_page`.
enum ControlsSubPage { kNoSubPage, kSubPageRemap, kSubPageBindings };

void SettingsA1Page(Frame& frame);

// Draws and edits the rows of the menu's `settings_view`, with the help of the cursor row beside
// them. It reads the frame's directions and `a`, and the mouse.
void SettingsBody(Frame& frame, const kit::Rect& rows_panel, const kit::Rect& help_panel);
// Whether the cursor was on the graphics presets when the body last drew.
bool OnPresetRow(GameMenu& menu);
// Closes the controls tab's sub-page. False when none is open.
bool SubPageBack(GameMenu& menu);
// The index of the tab's row with that label.
std::optional<int> FindSettingRow(GameMenu& menu, int tab, std::string_view label);

// The first of `GraphicsPresets` whose flags all hold; -1 for a custom mix.
int CurrentGraphicsPreset(const GameMenu& menu);
// Does nothing for an index past the presets. `note` ends the log line.
void ApplyGraphicsPreset(GameMenu& menu, size_t index, std::string_view note);
// The name of the preset last applied, while the graphics tab shows a custom mix; else empty.
std::string PresetToGoBackTo(const GameMenu& menu);
// Applies that preset again, if there is one.
void PresetBack(GameMenu& menu);

// The flags of a GPU tier.
FlagValues TierSettings(int tier);
// Applies them as the detected choice; `note` ends the log line.
void ApplyTier(GameMenu& menu, int tier, double ratio, std::string_view note);

// Whether the start-time setting with that settings key differs from what this run has.
bool StartChanged(const GameMenu& menu, std::string_view key);
// The keys of all that do, in order.
std::vector<std::string_view> ChangedStartKeys(const GameMenu& menu);
// Saves, starts the program again and quits; goes on running when the new process does not start.
void RestartForSettings(GameMenu& menu, std::string_view reason);

// Waits for a press to fill that slot of a bind flag: 0 and 1 are keys, 2 and 3 mouse buttons.
void BeginKeyCapture(GameMenu& menu, std::string_view flag, int slot);
// Runs the capture, if there is one. It uses up the frame's presses, and the click or wheel notch
// that ends it, so a page calls it before it acts on its input.
void CaptureKeyInto(Frame& frame);
// In place of the page's own prompt strip at (48, 662) while a capture waits for its press, since
// every other key is the one it takes: Escape, or B, keeps the old one, as a click on it does.
// False, and nothing drawn, when no capture runs.
bool CaptureStrip(Frame& frame);

// Begins the copy of an HD texture pack once the file picker has answered. For every frame.
void WatchHdPicker(GameMenu& menu);
// True once for each HD texture pack that has been imported.
bool TakeHdImportDone(GameMenu& menu);

// Follows the game's own menu by the buttons that are pressed while one of its rows is handed over.
// Any thread, under the menu's `pad_mutex`.
void Passing(Reopen& reopen, uint16_t pressed);

}  // namespace varnok::menu

/*
 * Builds the audio tab's rows group by group, in the order in which they appear, and hands the
 * finished list to the caller. Volumes, menu sound and voice chat are tied to settings by name,
 * while the two game sound rows go through GameOptions constants. The reset row at the end runs
 * ResetAudio, which writes by the same two routes, so names and values there must agree with the
 * rows.
 */
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// Shared by the row and by ResetAudio, so that both reach the same option.
const GameOptions kSoundSystem{"GstAudio", {"SoundSystemSize"}};
const GameOptions kVoiceoverLanguage{"GstAudio", {"VOLanguage"}};

// Takes the row that Slider or Toggle has just added, so a locked setting keeps its place, label
// and help on the page.
void NotYet(SettingRow& row) {
  row.LockIf(true,
             "Coming in a later version: this needs more of the game's own code found first.");
}

void AddVolumes(RowList& rows) {
  constexpr RowList::Range kVolume{0, 100, 1, 100};
  rows.Group("Game audio");
  rows.Slider("Master volume", "How loud all game audio is. Applies during play.",
              "vn_master_volume", {0, 100, 1});
  rows.Slider("Music volume",
              "How loud the game's music is, in menus, loading and matches. Applies at once.",
              "vn_music_volume", kVolume);
  NotYet(rows.Slider("Effects volume", "How loud the game's sound effects are.",
                     "vn_effects_volume", kVolume));
  rows.Slider("Voices volume",
              "How loud the soldiers' voices and radio calls are. Applies at once.",
              "vn_voices_volume", kVolume);
}

// These four are settings keys with no flag behind them.
void AddMenuSound(RowList& rows) {
  constexpr RowList::Range kVolume{0, 100, 5, 100};
  rows.Group("Menu");
  // The row is kept so that its choice can be corrected: an empty value, where nothing is stored,
  // has to show as on, which is choice 1. A stored value stays as Toggle read it.
  SettingRow& music = rows.Toggle(
      "Menu music",
      "The game's main menu music in the launcher, made from your game files. Applies at once.",
      "vn_menu_music");
  // It plays until it is switched off.
  if (rows.menu.Cvar("vn_menu_music").empty()) music.choice = 1;
  NotYet(rows.Slider("Menu music volume", "How loud the menu's music is.", "vn_menu_music_volume",
                     kVolume));
  NotYet(rows.Toggle("Menu sounds", "The game's own menu sounds as you move around our menu.",
                     "vn_menu_sounds"));
  NotYet(rows.Slider("Menu sound volume", "How loud the menu sounds are.", "vn_menu_sounds_volume",
                     kVolume));
}

void AddGameSound(RowList& rows) {
  rows.Group("Game sound");
  // The "1" before the list is Hi-fi, and ResetAudio writes the same value; change the two
  // together.
  rows.GameChoice("Sound system",
                  "What you listen on, as the game's own setting: it mixes its sound for that.",
                  kSoundSystem, "1", {{"TV", "0"}, {"Hi-fi", "1"}, {"Home cinema", "2"}});
  // Here the shared value is "0", Localized, again as in ResetAudio.
  rows.GameChoice(
      "Voiceover language",
      "The soldiers' voices: Localized in your game's language, Original as they were recorded.",
      kVoiceoverLanguage, "0", {{"Localized", "0"}, {"Original", "1"}});
}

void AddVoiceChat(RowList& rows) {
  rows.Group("Voice chat");
  // Each pair is a label and the text that stands for it in the setting. ResetAudio therefore
  // writes push, not the label.
  rows.Choice("Voice chat",
              "Talk to the players near you through your microphone: both teams hear a voice close "
              "by, fading with distance. Push to talk sends while its key is held (Keyboard "
              "bindings), Open mic whenever you speak.",
              "vn_voice_mode", {{"Push to talk", "push"}, {"Open mic", "open"}, {"Off", "off"}});
  // Reaches 500 where the other sliders of this tab end at 100. The last number in the range, 100,
  // is also what ResetAudio writes, as is the 50 of the microphone's range.
  rows.Slider("Voice volume",
              "How loud other players' voices are. Every voice plays at the same level, whatever "
              "its microphone; raise this to hear them over the battle.",
              "vn_voice_volume", {0, 500, 10, 100});
  rows.Slider("Microphone sensitivity",
              "Open mic: higher picks up quieter speech, and more of the room around you.",
              "vn_voice_mic_sensitivity", {0, 100, 5, 50});
}

void ResetAudio(GameMenu& menu) {
  menu.SetCvar("vn_master_volume", "100");
  SetGameValue(menu, kSoundSystem, "1");
  SetGameValue(menu, kVoiceoverLanguage, "0");
  menu.SetCvar("vn_voice_mode", "push");
  menu.SetCvar("vn_voice_volume", "100");
  menu.SetCvar("vn_voice_mic_sensitivity", "50");
}

}  // namespace

SettingRows AudioRows(GameMenu& menu) {
  RowList rows(menu);
  AddVolumes(rows);
  AddMenuSound(rows);
  AddGameSound(rows);
  AddVoiceChat(rows);
  rows.Group("Reset");
  // The lambda runs later, when the player uses the row, so the menu has to outlive the rows, and
  // the local `rows` must not be captured.
  rows.Action("Reset page", "Put these settings back to their defaults.", "",
              [&menu] { ResetAudio(menu); });
  return rows.Take();
}

}  // namespace varnok::menu

// Flags, the game's options and the frame rate, as the menu reads and sets them.
#include <cmath>

#include "qor/base/text.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/app/display/display_mode.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/settings/frame_rates.h"
#include "varnok/settings/startup.h"
#include "varnok/settings/upscaler.h"

namespace varnok::menu {

using qor::cvar::GetFlagByName;
using qor::cvar::SetFlagByName;

std::string GameMenu::SavedCvar(std::string_view flag) const { return saved_flags_.Get(flag); }

// While changes are being recorded, a flag that has a recorded value reads as that value, so rows
// show the pending choice. Flags without one, and all flags outside a recording, read from the
// saved flags.
std::string GameMenu::Cvar(std::string_view flag) const {
  const auto recorded = recorder.recorded.find(flag);
  if (recorder.recording && recorded != recorder.recorded.end()) return recorded->second;
  return SavedCvar(flag);
}

// While recording, nothing is applied or stored: the value only goes into the record, which keeps
// just the differences from the saved flags. With "true" saved, setting "false" adds an entry, and
// setting "true" again erases it. Outside a recording the flag is set at once, then the settings
// that hang on it, and the value is stored under the flag's `CvarKey`.
void GameMenu::SetCvar(std::string_view flag, std::string_view value) {
  if (recorder.recording) {
    if (value == SavedCvar(flag)) {
      recorder.recorded.erase(std::string(flag));
    } else {
      recorder.recorded[std::string(flag)] = value;
    }
    return;
  }
  SetFlagByName(flag, value);
  if (flag == "prismark_sharpness") SetPlainSharpness(value);
  if (IsUpscalerFlag(flag)) ApplyUpscaler(/*log=*/false, settings.View("nis_support"));
  settings.Store(CvarKey(flag), value);
}

std::string GameMenu::GameValue(std::string_view section, std::string_view option,
                                std::string_view fallback) const {
  // The rows read several options a frame, and a frame allocates nothing once the key fits.
  thread_local std::string key;
  // `GstInput` and `Scheme2FlipY` give "game.GstInput.Scheme2FlipY". `assign` keeps the string's
  // capacity, and each thread has its own copy, so no lock is needed.
  key.assign("game.").append(section).append(".").append(option);
  return settings.Get(key, fallback);
}

void GameMenu::RefreshGameFlipY() {
  game_flip_y_ = GameValue("GstInput", "Scheme2FlipY", "0") == "1";
}

void GameMenu::NoteStartValues() {
  for (std::string_view flag : kStartCvars) start_values[CvarKey(flag)] = Cvar(flag);
}

// Sets the flag alone and stores nothing, so the player's own setting stays as it was. An empty or
// unexpected value counts as on and is switched off too.
void GameMenu::SetJoinedServerNight() {
  const std::string before = GetFlagByName("prismark_night");
  if (before == "false") return;
  const bool accepted = SetFlagByName("prismark_night", "false");
  QOR_LOG_INFO("VN night: off (the renderer's setting was \"{}\", set: {}, now \"{}\")", before,
               accepted, GetFlagByName("prismark_night"));
}

// In full screen, a chosen mode with a known refresh rate decides; otherwise the desktop mode of
// the chosen monitor does. Rates are rounded, so 59.94 Hz gives 60, and a negative rate becomes 0.
int GameMenu::ScreenRefresh() const {
  const auto mode = ParseDisplayMode(settings.View("fullscreen_mode"));
  if (settings.Is("fullscreen", "on") && mode && mode->refresh > 0)
    return std::lround(mode->refresh);
  const int monitor = qor::LeadingInteger<int>(settings.View("monitor"));
  return std::lround(std::max(DesktopDisplayMode(monitor, window()).refresh, 0.0f));
}

std::vector<std::string> GameMenu::OfferedRates() const {
  return RatesOffered(ScreenRefresh(), game->SystemFrameCap());
}

std::string GameMenu::ChosenFrameRate() const { return settings.Get("frame_rate", RateOfFlags()); }

std::string GameMenu::EffectiveFrameRate() const {
  return RateInForce(ChosenFrameRate(), OfferedRates());
}

// Sets the rate on every call, with 0 standing for unlimited, but logs only when the rate in force
// differs from the one applied last.
void GameMenu::ApplyFrameRate() {
  const std::string chosen = ChosenFrameRate(), rate = EffectiveFrameRate();
  frame_cap_seen_ = game->SystemFrameCap();
  SetFrameRate(rate == kUnlimitedRate ? 0 : LeadingNumber(rate));
  if (std::exchange(frame_rate_applied_, rate) == rate) return;
  QOR_LOG_INFO("VN frame rate: {} (chosen {}; screen {} Hz; a limit outside the game: {})", rate,
               chosen, ScreenRefresh(),
               frame_cap_seen_ > 0 ? std::to_string(frame_cap_seen_) : "none");
}

std::string GameMenu::Setting(std::string_view key, std::string_view fallback) const {
  return settings.Get(key, fallback);
}

bool GameMenu::SaveSetting(std::string_view key, std::string_view value) {
  return settings.Store(key, value);
}

}  // namespace varnok::menu

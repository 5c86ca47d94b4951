/*
 * Upgrades an older settings file in steps and gives a new install its defaults. The key
 * "install_defaults" holds the rung that a file has reached; a step acts only on the rungs it
 * names and then stores a higher one, so a single start can carry a file from 1 to 5. Changes
 * outside that ladder have marks of their own. Set changes the store alone, and the Store that
 * ends a step saves everything set before it.
 */
#include "varnok/settings/migrations.h"

#include <utility>

#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/app/display/display_mode.h"

namespace varnok {
namespace {

constexpr std::string_view kRung = "install_defaults";
constexpr std::string_view kTopRung = "5";

using Pair = std::pair<std::string_view, std::string_view>;

// Applied in this order to a new install only. The values are texts in the form in which the
// settings file keeps them.
constexpr Pair kDefaults[] = {
    {"frame_rate", "60"},
    {"vsync", "on"},
    {"cvar.vn_fov", "86"},
    {"cvar.vn_motion_blur", "false"},
    {"cvar.prismark_antialiasing", "fxaa"},
    {"cvar.prismark_shadow_scale", "2.000000"},
    {"cvar.prismark_sharpness", "0.800000"},
    {"cvar.anisotropic_override", "5"},
    {"cvar.native_ao_mode", "1"},
    {"cvar.native_ao_strength", "3"},
    {"cvar.native_ao_samples", "3"},
    {"cvar.native_gi_mode", "1"},
    {"cvar.native_gi_quality", "3"},
    {"cvar.native_gi_distance", "2"},
    {"cvar.native_grass", "true"},
    {"cvar.native_grass_radius", "1440.000000"},
    {"cvar.prismark_scaling", "fsr"},
    {"cvar.vn_upscaler_mode", "quality"},
    {"cvar.vn_camera_modern", "true"},
    {"cvar.vn_performance_metrics", "off"},
};

// The game's vertical-look options, with their defaults.
constexpr Pair kFlipOptions[] = {
    {"game.GstInput.Scheme1FlipY", "0"},
    {"game.GstInput.Scheme2FlipY", "0"},
    {"game.GstInput.Scheme3FlipY", "1"},
    {"game.GstInput.Scheme4FlipY", "0"},
};

void CapLightingDistance(Settings& settings) {
  // An empty store has nothing to cap, and WriteNewInstallDefaults sets this mark itself.
  if (!settings.Is("gi_full_capped", "") || settings.values().empty()) return;
  if (settings.Number("cvar.native_gi_distance") >= 4) {
    settings.Set("cvar.native_gi_distance", "3");
    QOR_LOG_INFO(
        "VN settings: the GI distance Full is Far now (Full is in the F8 panel only since v0.4.0)");
  }
  // Stored even when nothing was capped, so that a distance of 4 chosen later is kept.
  settings.Store("gi_full_capped", "1");
}

// A file that fails one of these tests stays on rung 1. SwitchMetricsOff accepts that rung too, so
// the file still climbs.
void MakeFullscreenBorderless(Settings& settings) {
  if (!settings.Is(kRung, "1") || !settings.Is("fullscreen", "on")) return;
  if (!ParseDisplayMode(settings.View("fullscreen_mode"))) return;
  settings.Set("fullscreen_mode", "desktop");
  settings.Store(kRung, "2");
  QOR_LOG_INFO("VN settings: 0.1.30's new install Fullscreen is Borderless now");
}

void SwitchMetricsOff(Settings& settings) {
  if (!settings.Is(kRung, "1") && !settings.Is(kRung, "2") && !settings.Is(kRung, "3")) return;
  // A copy and not a View, since Set replaces the entry and the log still needs the old text.
  const std::string metrics = settings.Get("cvar.vn_performance_metrics");
  if (metrics == "full" || metrics == "fps") {
    settings.Set("cvar.vn_performance_metrics", "off");
    QOR_LOG_INFO("VN settings: the performance metrics ({}) are off now, the default since v0.2.0",
                 metrics);
  }
  settings.Store(kRung, "4");
}

void DropRenderResolution(Settings& settings) {
  if (!settings.Is(kRung, "4")) return;
  const std::string old = settings.Get("cvar.prismark_resolution_scale");
  const double fraction = LeadingNumber(old);
  // A missing scaling entry counts as bilinear. A saved "1" without one therefore becomes fsr at
  // performance, while "1.5", or a text without a number (read as 0), only loses the old key.
  const bool was_720p = settings.View("cvar.prismark_scaling", "bilinear") == "bilinear" &&
                        fraction > 0 && fraction <= 1;
  if (was_720p) {
    settings.Set("cvar.prismark_scaling", "fsr");
    settings.Set("cvar.vn_upscaler_mode", "performance");
  }
  settings.Erase("cvar.prismark_resolution_scale");
  settings.Store(kRung, kTopRung);
  QOR_LOG_INFO("VN settings: no render resolution since v0.2.1 (it was {}){}",
               old.empty() ? "Auto" : old,
               was_720p ? ": 720p with the upscaler Off is AMD FSR 1 at Performance now" : "");
}

// Accepts the three spellings of a switch that is on; any other text, or no entry, is off.
bool SavedAsOn(const Settings& settings, std::string_view flag) {
  const std::string_view value = settings.View(CvarKey(flag));
  return value == "1" || value == "on" || value == "true";
}

// Sets the store and the live flag together, so that this run and the next save agree.
void SetBoolFlag(Settings& settings, std::string_view flag, bool value) {
  settings.Set(CvarKey(flag), qor::cvar::ToText(value));
  qor::cvar::SetFlagByName(flag, qor::cvar::ToText(value));
}

}  // namespace

void MigrateOldSettings(Settings& settings) {
  CapLightingDistance(settings);
  MakeFullscreenBorderless(settings);
  SwitchMetricsOff(settings);
  DropRenderResolution(settings);
}

void WriteNewInstallDefaults(Settings& settings) {
  // Either mark shows that the file has been set up before, and then the player's values must not
  // be overwritten.
  if (!settings.Is("launcher_setup", "") || !settings.Is(kRung, "")) return;
  for (const auto& [key, value] : kDefaults) settings.Set(key, value);
  settings.Set("fullscreen_mode", "desktop");
  settings.Set("fullscreen", "on");
  // Without this mark the next start would cap a distance of 4 that the player had chosen since.
  settings.Set("gi_full_capped", "1");
  // One save writes the defaults together with the rung, so the file does not get the mark without
  // the values.
  if (settings.Store(kRung, kTopRung)) {
    QOR_LOG_INFO("VN settings: a new install: its default settings written");
  }
}

void MigrateInvert041(Settings& settings) {
  if (settings.Is("settings_041_invert", "1")) return;
  const std::string vertical = settings.Get("cvar.vn_mouse_vehicle_vertical");
  // The vehicle's own setting decides when it is "inverted" or "normal"; otherwise vehicles follow
  // the general mouse inversion.
  const bool vehicle =
      vertical == "inverted" || (vertical != "normal" && SavedAsOn(settings, "vn_mouse_invert_y"));
  SetBoolFlag(settings, "vn_mouse_invert_y_vehicle", vehicle);

  const bool stick = SavedAsOn(settings, "vn_invert_rs_y");
  if (stick) {
    for (const auto& [key, fallback] : kFlipOptions) {
      // Each option turns into its opposite, with its default standing in for a missing one:
      // scheme 3 goes from 1 to 0, the others from 0 to 1.
      settings.Set(key, settings.View(key, fallback) == "1" ? "0" : "1");
    }
    // The inversion now lives in the game's options; left on here as well, it would turn the
    // camera twice.
    SetBoolFlag(settings, "vn_invert_rs_y", false);
  }
  // The flipped options and the mark reach the file in the same save, so a later start does not
  // flip them again.
  settings.Store("settings_041_invert", "1");
  QOR_LOG_INFO("VN settings: 0.4.1's invert settings from 0.4.0's: the mouse in vehicles {}{}",
               vehicle ? "inverted" : "normal",
               stick ? "; the controller's Camera vertical folded into the game's own" : "");
}

void SettleAntialiasingDefault(Settings& settings) {
  if (!settings.Is("cvar.prismark_antialiasing", "off")) {
    settings.Set("cvar.prismark_antialiasing", "fxaa");
  }
}

}  // namespace varnok

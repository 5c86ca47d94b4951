/*
 * Defines the menu's settings as named flags with a default, a category and a help text. Other
 * settings code reads them as FLAGS_ variables or sets them by name from the settings file, so a
 * renamed flag loses its saved "cvar." entry. Where the help text gives empty a meaning, the code
 * that reads the flag supplies the value.
 */
#include "varnok/settings/flags.h"

QOR_DEFINE_BOOL(vn_launcher, true, "VARNOK",
                "Our menu in place of VN's main menu (false: the original menus)");
QOR_DEFINE_STRING(vn_button_prompts, "auto", "VARNOK/Controls",
                  "Our menus' button hints: auto, xbox360, xbox_series, ps3, ps5, steam_deck, "
                  "keyboard (ps2 reads as ps3)");
// Holds for one run: NameForThisRun cleans it and prefers it to the saved name, but does not store
// it.
QOR_DEFINE_STRING(vn_player_name, "", "VARNOK",
                  "The name other players see (empty: the one saved in varnok-settings.txt, made "
                  "at the first start)");
QOR_DEFINE_DOUBLE(vn_render_scale, 100, "VARNOK",
                  "Render resolution in percent of the display's (50 to 150), with the Upscaler "
                  "off: under 100 the picture is drawn smaller and scaled up, over 100 larger and "
                  "scaled down (supersampling). Never below 720 lines");
QOR_DEFINE_BOOL(
    vn_wheel_bindable, false, "VARNOK/Controls",
    "The mouse wheel presses what the bindings name it for (WheelUp, WheelDown among a binding's "
    "keys); false, as before the bindings had mouse columns: Toggle Weapon on foot");
// The start may set another value here when TemporalFallback names one; the settings store keeps
// the player's choice.
QOR_DEFINE_STRING(
    vn_temporal, "off", "VARNOK",
    "The temporal upscaler: off, fsr (AMD FSR 3.1), xess (Intel XeSS), dlss (NVIDIA DLSS) or taa "
    "(the renderer's own); fsr4 (AMD FSR 4) is no longer offered and becomes fsr");
QOR_DEFINE_STRING(vn_temporal_mode, "native", "VARNOK",
                  "The temporal upscaler's mode: native (antialiasing at the display's "
                  "resolution), quality, balanced, performance or ultra_performance");
QOR_DEFINE_STRING(vn_post_aa, "", "VARNOK",
                  "Antialiasing without a temporal upscaler: off, fxaa, smaa_low to smaa_ultra, "
                  "cmaa or cmaa_ultra (empty: the renderer's own setting as the start found it)");
// Declares its allowed values, unlike the other text flags here. On a 2160-line screen performance
// draws 1080 lines; on a 1080-line one half would be 540, so the floor of 720 holds.
QOR_DEFINE_STRING(vn_upscaler_mode, "quality", "VARNOK",
                  "With AMD FSR 1 or NVIDIA NIS (prismark_scaling): native, quality, balanced or "
                  "performance, the game drawn at the screen's size divided by 1, 1.5, 1.7 or 2 "
                  "(never below 720p); read at the start",
                  {.allowed = {"native", "quality", "balanced", "performance"}});
QOR_DEFINE_BOOL(vn_dev_no_auto_join, false, "VARNOK",
                "Tests: no automatic Quick Match on our main menu (one client of two stays there)");

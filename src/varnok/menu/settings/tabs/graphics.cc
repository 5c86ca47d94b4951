/*
 * Builds the graphics page and stages its defaults when the player asks for them. GraphicsRows
 * first takes a snapshot of the chosen upscalers and hands it to the groups whose rows an upscaler
 * can make idle, so all of them judge by the same values. The rows work on flags by name, and a
 * preset changes many of them at once. ModeHelp keeps its text in the menu's state between builds,
 * since the rows are made anew in every frame. RestoreGraphicsDefaults goes through the list of
 * flag names instead of the rows, so that list and the rows have to be kept in step.
 */
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/hd_import.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/settings/same_value.h"
#include "varnok/settings/upscaler.h"

namespace varnok::menu {
namespace {

// The upscalers as the player has chosen them, which make other rows idle.
struct Upscaling {
  // Holds the flags as they are at this moment, so the object is meant for one build of the rows
  // and not for keeping.
  explicit Upscaling(const GameMenu& menu)
      : temporal_name(menu.Cvar("vn_temporal")), scaling(menu.Cvar("prismark_scaling")) {}

  bool temporal() const { return IsTemporalUpscaler(temporal_name); }
  bool spatial() const { return scaling == "fsr" || scaling == "nis"; }
  // TAA is the one temporal choice that does not count as sharpening. With taa chosen and spatial
  // scaling off this is false, so the Sharpness row stays open; with fsr or nis it is true
  // whatever the temporal choice is.
  bool sharpens() const { return spatial() || (temporal() && temporal_name != "taa"); }

  std::string temporal_name;
  std::string scaling;
};

void AddPreset(RowList& rows) {
  rows.Group("Quality");
  SettingRow& row = rows.Info(
      kPresetRowLabel,
      "Sets every setting on this page at once. Potato is for integrated graphics and the oldest "
      "cards, Medium for a GTX 1060 or RX 580 at 1080p, Ultra for the fastest cards. Custom means "
      "a setting below was changed since. Some of them apply at the next start.");
  for (const GraphicsPreset& preset : GraphicsPresets()) row.choices.push_back(preset.name);
  // A negative result means that the flags match no preset.
  row.choice = CurrentGraphicsPreset(rows.menu);
  if (row.choice < 0) {
    // Custom goes after the presets and is listed only while it applies. The indexes before it
    // therefore stay those of GraphicsPresets, which is what the callback passes on.
    row.choice = static_cast<int>(row.choices.size());
    row.choices.emplace_back(kCustomPreset);
  }
  row.on_choice = [&menu = rows.menu](int index) { ApplyGraphicsPreset(menu, index, ""); };
}

void AddAntialiasing(RowList& rows, const Upscaling& upscaling) {
  rows.Group("Image");
  SettingRow& row = rows.Choice(
      "Antialiasing",
      "Smooths jagged edges. FXAA is the lightest and softens the whole picture a little. SMAA "
      "finds the edges and smooths only those, so textures and text stay sharp: Low and Medium are "
      "faster, High and Ultra search further along each edge. CMAA 2 (Intel's) smooths edges and "
      "long slanted lines while leaving everything else untouched, the sharpest of the three; "
      "Ultra catches fainter edges.",
      "vn_post_aa",
      {{"Off", "off"},
       {"FXAA", "fxaa"},
       {"SMAA Low", "smaa_low"},
       {"SMAA Medium", "smaa_medium"},
       {"SMAA High", "smaa_high"},
       {"SMAA Ultra", "smaa_ultra"},
       {"CMAA 2", "cmaa"},
       {"CMAA 2 Ultra", "cmaa_ultra"}});
  // An empty value runs FXAA.
  if (PostAntialiasing(rows.menu.Cvar("vn_post_aa")) == "fxaa") row.choice = 1;
  // The row keeps its choice while locked, so the player's antialiasing is back once the temporal
  // upscaler is switched off.
  row.LockIf(upscaling.temporal(), "The upscaler below antialiases the picture itself.");
}

void AddSpatialUpscaler(RowList& rows, const Upscaling& upscaling) {
  static constexpr RowList::Option kUpscalers[] = {
      {"Off", "bilinear"}, {"AMD FSR 1", "fsr"}, {"NVIDIA NIS", "nis"}};
  // NIS is offered only when the nis_support setting is "1".
  const bool nis_offered = rows.menu.settings.Is("nis_support", "1");
  // Cutting the list after two entries works only while NIS is the last one.
  const RowList::Options options = RowList::Options(kUpscalers).first(nis_offered ? 3 : 2);
  static constexpr std::string_view kHelps[] = {
      "Scales the picture up to your screen and sharpens it, for a clearer image when the game "
      "draws fewer pixels than your screen has. AMD FSR 1 works on any graphics card. Off draws "
      "the game at your display's resolution. Applies at the next start.",
      "Scales the picture up to your screen and sharpens it, for a clearer image when the game "
      "draws fewer pixels than your screen has. AMD FSR 1 and NVIDIA Image Scaling (NIS) work on "
      "any graphics card. Off draws the game at your display's resolution. Applies at the next "
      "start."};
  // The bool serves as the index: false takes the first help, which leaves NIS out, and true the
  // second, which names it.
  const std::string_view help = kHelps[nis_offered];
  SettingRow& row = rows.Choice("Spatial upscaler", help, "prismark_scaling", options);
  // A saved nis has no entry in the shortened list, so FSR 1 at index 1 is shown in its place. The
  // flag keeps its value.
  if (upscaling.scaling == "nis" && !nis_offered) row.choice = 1;
  row.LockIf(upscaling.temporal(), "The upscaler above does this.");
}

// What a mode row's help tells of, and the help.
struct ModeRowHelp {
  // False until the first text is made, so that empty starting values are not taken for a match.
  bool made = false;
  // This field and the five after it up to fill_screen are the key of the stored text. Anything
  // new that the text depends on must be added here and to the comparison in ModeHelp, or the help
  // will go stale.
  std::string mode;
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  bool fill_screen = false;
  std::string text;
  // Reads the fill setting without the registry's look-up while no flag changes.
  qor::cvar::FlagReader flags;
};

// What the chosen mode comes to in this window.
std::string DrawnSizeHelp(const ModeRowHelp& help) {
  const auto chosen = std::ranges::find(kUpscalerModes, help.mode, &UpscalerMode::name);
  // The flag may hold a name that is not in the table. The help then ends after its general
  // sentence instead of giving a made-up size.
  if (chosen == kUpscalerModes.end()) return {};

  const auto drawn = DrawnSize(help.width, help.height, chosen->divisor, help.fill_screen);
  // Starts with a space because it is appended to a finished sentence.
  std::string text = fmt::format(" Draws {}x{} for your {}x{} {}.", drawn.first, drawn.second,
                                 help.width, help.height, help.fullscreen ? "screen" : "window");
  std::vector<std::string_view> alike;
  for (const UpscalerMode& mode : kUpscalerModes) {
    // Different divisors can come to the same size in this window. Naming those modes tells the
    // player that switching between them changes nothing here; the chosen mode itself is left out.
    if (mode.name != chosen->name &&
        DrawnSize(help.width, help.height, mode.divisor, help.fill_screen) == drawn) {
      alike.push_back(mode.label);
    }
  }
  // Two such modes with the labels A and B give "Same as A and B here."
  if (!alike.empty()) text += fmt::format(" Same as {} here.", fmt::join(alike, " and "));
  return text;
}

// The mode row's help. The rows are built in every frame, and it is made anew only when the mode,
// the window or the fill setting has changed.
std::string_view ModeHelp(GameMenu& menu) {
  // The state belongs to the menu and lasts from frame to frame, which also lets the returned view
  // stay valid after this call. The view is good until the text is next made anew.
  ModeRowHelp& help = menu.State<ModeRowHelp>();
  const std::string mode = menu.Cvar("vn_upscaler_mode");
  // ImGui gives the window's size in its own units, and the framebuffer scale turns it into
  // pixels: 1280 x 720 at a scale of 1.5 is 1920 x 1080.
  const ImVec2 pixels = ImGui::GetIO().DisplaySize * ImGui::GetIO().DisplayFramebufferScale;
  const int width = std::lround(pixels.x), height = std::lround(pixels.y);
  const bool fullscreen = menu.settings.Is("fullscreen", "on");
  // Starts as false, so it has a definite value before the flag's text is read into it.
  bool fill_screen = false;
  qor::cvar::FromText(help.flags.Get("prismark_fill_screen"), fill_screen);
  if (help.made && help.mode == mode && help.width == width && help.height == height &&
      help.fullscreen == fullscreen && help.fill_screen == fill_screen) {
    return help.text;
  }
  // The new key must be in place before the text is made, because DrawnSizeHelp reads the mode,
  // the size and the fill setting from this same object.
  help.made = true;
  help.mode = mode;
  help.width = width, help.height = height;
  help.fullscreen = fullscreen, help.fill_screen = fill_screen;
  help.text =
      "How many pixels the game draws before the upscaler scales them to your screen. Applies at "
      "the next start." +
      DrawnSizeHelp(help);
  return help.text;
}

void AddUpscaling(RowList& rows, const Upscaling& upscaling) {
  rows.Group("Upscaling");
  AddSpatialUpscaler(rows, upscaling);
  // Without a spatial upscaler the mode has no effect, so its row is left out instead of locked. A
  // saved nis that is no longer offered still counts as spatial here.
  if (!upscaling.spatial()) return;
  // Turns the shared table of modes into options at compile time. Being static, the array is not
  // rebuilt in every frame and outlives the call.
  static constexpr auto kModes = [] {
    std::array<RowList::Option, kUpscalerModes.size()> modes;
    for (size_t index = 0; index < modes.size(); ++index) {
      modes[index] = {kUpscalerModes[index].label, kUpscalerModes[index].name};
    }
    return modes;
  }();
  rows.Choice("Spatial upscaler mode", ModeHelp(rows.menu), "vn_upscaler_mode", kModes);
}

void AddImage(RowList& rows, const Upscaling& upscaling) {
  rows.Group("Image");
  rows.Choice("Shadow quality",
              "The shadow maps' detail. Original draws them at the render resolution. Applies at "
              "the next start.",
              "prismark_shadow_scale",
              {{"Original", "0.000000"}, {"High (2x)", "2.000000"}, {"Ultra (4x)", "4.000000"}});
  rows.Choice(
          "Sharpness", "Makes fine detail crisper. Applies at the next start.",
          "prismark_sharpness",
          {{"Off", "0.000000"}, {"Low", "0.250000"}, {"Medium", "0.500000"}, {"High", "0.800000"}})
      .LockIf(upscaling.sharpens(), "The upscaler sharpens the picture itself.");
  rows.Choice("Transparent edges",
              "How leaves, fences and other see-through edges are drawn. Original dithers them in "
              "a fine dot pattern, as on the console: solid from afar, but it can sparkle as you "
              "move. Smooth blends them instead: no sparkle, a little softer, and thin leaves can "
              "look more see-through. Applies at the next start.",
              "prismark_alpha_to_coverage", {{"Original", "auto"}, {"Smooth", "blend"}});
  rows.Toggle("Animation smoothing",
              "Experimental. Soldiers, turrets and other animated parts are blended between the "
              "game's ticks, so their animations move on every frame you draw instead of in the "
              "game's steps. Your own weapon and hands in first person are not smoothed yet and "
              "can still step. Animated things are drawn one tick behind. Off is the game's own "
              "animation.",
              "vn_smooth_bones");
  // The values are the renderer's levels, not the factors.
  rows.Choice("Texture filtering", "Keeps the ground and distant textures sharp at steep angles.",
              "anisotropic_override",
              {{"Game", "-1"}, {"Off", "0"}, {"2×", "2"}, {"4×", "3"}, {"8×", "4"}, {"16×", "5"}});
}

void AddGiDistance(RowList& rows) {
  // The graphics panel goes one step further, which this page shows but never stores.
  static constexpr RowList::Option kDistances[] = {
      {"Near", "1"}, {"Medium", "2"}, {"Far", "3"}, {"Full (F8 panel)", "3"}};
  // Any value from 4 up counts as Full, while 3 is Far. The flag is read as a number, so its text
  // may be written in more than one way.
  const bool full = LeadingNumber(rows.menu.Cvar("native_gi_distance")) >= 4;
  SettingRow& row =
      rows.Choice("GI distance", "How far away the bounce light is drawn. Applies at once.",
                  "native_gi_distance", RowList::Options(kDistances).first(full ? 4 : 3));
  // For Near, Medium and Far the three ordinary entries are enough, and the row finds its choice
  // from the flag.
  if (!full) return;
  // Set by hand, since no entry holds a value of 4 or more. The fourth entry carries Far's value,
  // so this list has no way of writing Full back.
  row.choice = 3;
  row.disabled_note = "Full was chosen in the F8 panel. This page offers Near, Medium and Far.";
}

void AddLighting(RowList& rows) {
  static constexpr RowList::Option kOffOrOn[] = {{"Off", "0"}, {"On", "1"}};
  static constexpr RowList::Option kQuality[] = {{"Low", "1"}, {"Medium", "2"}, {"High", "3"}};
  rows.Group("Lighting");
  rows.Choice("Ambient occlusion",
              "Soft shadows where objects meet the ground and each other, under vehicles and in "
              "corners. Applies at once.",
              "native_ao_mode", kOffOrOn);
  rows.Choice("AO strength", "How dark the ambient occlusion is. Applies at once.",
              "native_ao_strength", {{"Light", "1"}, {"Medium", "2"}, {"Strong", "3"}});
  rows.Choice("AO quality",
              "How many samples the ambient occlusion takes. Higher is smoother and costs more. "
              "Applies at once.",
              "native_ao_samples", kQuality);
  rows.Choice(
      "Global illumination",
      "Sunlight bouncing off the ground and walls onto what is next to them. Applies at once.",
      "native_gi_mode", kOffOrOn);
  rows.Choice("GI quality",
              "How many directions the bounce light is gathered from. Applies at once.",
              "native_gi_quality", kQuality);
  AddGiDistance(rows);
}

void AddTextures(RowList& rows) {
  GameMenu& menu = rows.menu;
  // Empty when the import has nothing to report; the text is then filled in below.
  std::string status = HdImportStatus(menu);
  // Needs the status as the import gave it, so this must come before the size text or None is put
  // there.
  const std::optional<uint64_t> pack_size = ImportedHdPackSize(menu, status);
  rows.Group("Textures");
  rows.Toggle("HD textures",
              "The game's textures at twice their size, from an HD texture pack you have imported. "
              "Uses more graphics memory. Applies at the next start.",
              "prismark_hd_textures")
      .LockIf(!pack_size, "Import an HD texture pack first");

  // A report from the import goes first. Otherwise the size is shown in whole units of 1048576
  // bytes, rounded down: 1610612736 bytes read 1536 MB.
  if (status.empty()) status = pack_size ? fmt::format("{} MB imported", *pack_size >> 20) : "None";
  rows.Action("Import HD texture pack",
              "Choose an HD texture pack file (.vnhd) to copy into the game. It replaces one "
              "imported before.",
              std::move(status), [&menu] { ImportHdPack(menu); });
}

void AddGrass(RowList& rows) {
  rows.Group("Grass");
  rows.Choice("Grass distance",
              "How far from you the grass and shrubs are drawn. Every plant within it is drawn, as "
              "dense far away as near; the smallest far ones fade out. Applies at once.",
              "native_grass_radius",
              {{"Low", "45.000000"},
               {"Medium", "90.000000"},
               {"High", "180.000000"},
               {"Extreme", "360.000000"},
               {"Full map", "1440.000000"}});
}

// The flags of the tab's rows, the upscaler mode also while its row is hidden, and the temporal
// upscaler that greys rows; in the order of their names. The tab reads others that are none of its
// own, such as the button style of the prompts.
constexpr std::string_view kGraphicsTabFlags[] = {
    "anisotropic_override", "native_ao_mode",      "native_ao_samples",
    "native_ao_strength",   "native_gi_distance",  "native_gi_mode",
    "native_gi_quality",    "native_grass_radius", "prismark_alpha_to_coverage",
    "prismark_hd_textures", "prismark_scaling",    "prismark_shadow_scale",
    "prismark_sharpness",   "vn_post_aa",          "vn_smooth_bones",
    "vn_temporal",          "vn_upscaler_mode",
};
// Stops the build when a name is put in the wrong place. It checks the order only, so a flag
// missing from the list goes unnoticed here and would not be reset with the others.
static_assert(std::ranges::is_sorted(kGraphicsTabFlags));

// A flag's value with the empty antialiasing spelt out.
std::string InEffect(std::string_view flag, const std::string& value) {
  // Lets an empty value and "fxaa" count as equal when they are compared, so a player who already
  // runs FXAA does not get a change that does nothing.
  return flag == "vn_post_aa" ? PostAntialiasing(value) : value;
}

// Stages the flag's default where the player's value differs from it, else drops what was staged.
// A name the registry does not hold is left alone.
void StageDefault(GameMenu& menu, std::string_view flag) {
  const auto info = qor::cvar::GetFlagInfo(flag);
  if (!info) return;
  // Comes before the comparison, so a value staged earlier cannot be taken for the player's own.
  menu.recorder.recorded.erase(std::string(flag));
  const std::string value = InEffect(flag, info->default_text);
  // Staged only for a real difference. SameValue compares the two instead of a plain text match,
  // and InEffect is applied to both sides so that they are on equal terms.
  if (!SameValue(InEffect(flag, menu.Cvar(flag)), value)) menu.SetCvar(flag, value);
}

}  // namespace

SettingRows GraphicsRows(GameMenu& menu) {
  // Made before any row, and not updated during the build.
  const Upscaling upscaling(menu);
  RowList rows(menu);
  AddPreset(rows);
  AddAntialiasing(rows, upscaling);
  AddUpscaling(rows, upscaling);
  AddImage(rows, upscaling);
  AddLighting(rows);
  AddTextures(rows);
  AddGrass(rows);
  return rows.Take();
}

// Changes staged on other tabs are kept, because only the names in this tab's list are touched.
// Nothing is in force yet after this call: the defaults wait for Apply like any other staged
// change.
void RestoreGraphicsDefaults(GameMenu& menu) {
  for (std::string_view flag : kGraphicsTabFlags) StageDefault(menu, flag);
  QOR_LOG_INFO("VN settings: GRAPHICS defaults shown ({} settings differ), waiting for Apply",
               menu.recorder.recorded.size());
}

}  // namespace varnok::menu

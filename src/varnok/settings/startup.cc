/*
 * Carries the saved settings into the flags at the start and finds out whether shaders still need
 * preparing. ApplyStartupDisplaySettings brings the store up to date, copies its "cvar." entries
 * into the flags, and then adjusts renderer and window flags. The order counts, since later steps
 * read or overrule what earlier ones set. CheckShadersAfterUpdate leaves its two answers in
 * atomics, which read false until it has run.
 */
#include "varnok/settings/startup.h"

#include <array>
#include <atomic>

#include "qor/base/file.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "qor/ui/flags.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/mode.h"
#include "varnok/app/info/version.h"
#include "varnok/settings/flags.h"
#include "varnok/settings/migrations.h"
#include "varnok/settings/settings.h"
#include "varnok/settings/upscaler.h"
#include "varnok/update/update.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using qor::cvar::GetFlagByName;
using qor::cvar::SetFlagByName;
using qor::cvar::ToText;

std::atomic<bool> g_shaders_after_update = false;
std::atomic<bool> g_shaders_prepared = false;

bool StartsOutOfSight() {
  return FLAGS_window_start.Is("hidden") || FLAGS_window_start.Is("background");
}

void ApplySavedFlags(const Settings& settings) {
  settings.ForEach(kCvarPrefix, [](std::string_view flag, const std::string& value) {
    // A saved gpu_plugin is passed over, so that flag keeps the value it already has.
    if (flag != "gpu_plugin") SetFlagByName(flag, value);
  });
}

void FallBackFromTemporalUpscaler(const Settings& settings) {
  const std::string chosen = FLAGS_vn_temporal.Get();
  // The support text comes from the settings store, so this start relies on what was saved before
  // it. Only the flag changes, and the player's saved choice stays.
  const std::string_view fallback = TemporalFallback(chosen, settings.View("temporal_support"));
  if (chosen == fallback) return;
  QOR_LOG_INFO("VN upscaler: {} does not run on this GPU (its last start found): {} instead",
               chosen, fallback);
  SetFlagByName("vn_temporal", fallback);
}

void ApplyRendererSettings(const Settings& settings) {
  // Set after the saved flags, so a saved "false" for the grass does not last; the same holds for
  // frame generation below.
  SetFlagByName("native_grass", "true");
  // A saved choice has filled this flag by now. Only an empty one is derived from the renderer's
  // antialiasing.
  if (FLAGS_vn_post_aa.Is("")) {
    SetFlagByName("vn_post_aa", PostAntialiasing(GetFlagByName("prismark_antialiasing")));
  }
  SetFlagByName("prismark_frame_generation", "false");
  SetPlainSharpness(GetFlagByName("prismark_sharpness"));
  // Must come before ApplyUpscaler, so that the temporal choice is settled by then.
  FallBackFromTemporalUpscaler(settings);
  ApplyUpscaler(/*log=*/true, settings.View("nis_support"));
}

// The plug-in's present modes that do not wait for the display. The first is no flag here and is
// kept for a plug-in that has it.
constexpr std::array kTearingPresentModes{"d3d12_allow_variable_refresh_rate_and_tearing",
                                          "vulkan_allow_present_mode_immediate",
                                          "vulkan_allow_present_mode_mailbox"};

void ApplyVsync(bool on) {
  // The flags allow tearing, so they take the opposite of `on`: vsync on sets all three to false.
  for (std::string_view flag : kTearingPresentModes) SetFlagByName(flag, ToText(!on));
  // The native renderer has a swap chain of its own, which those two do not reach.
  if (on && GetFlagByName("prismark_present_mode").empty()) {
    SetFlagByName("prismark_present_mode", "vsync");
  }
}

void ApplyWindowSettings(const Settings& settings) {
  const auto apply_switch = [&](std::string_view key, std::string_view flag) {
    // A missing key leaves the flag as it is; a key that is there sets it, and any text but "on"
    // means false.
    if (settings.Has(key)) SetFlagByName(flag, ToText(settings.Is(key, "on")));
  };
  apply_switch("fullscreen", "fullscreen");
  apply_switch("letterbox", "present_letterbox");
  // These keys are also the names of their flags, so the text is passed on unchanged.
  for (std::string_view key : {"monitor", "window_width", "window_height"}) {
    if (settings.Has(key)) SetFlagByName(key, settings.View(key));
  }
  if (settings.Has("vsync")) ApplyVsync(settings.Is("vsync", "on"));
}

}  // namespace

void ApplyStartupDisplaySettings(const fs::path& user_dir) {
  const bool client = !FLAGS_server.Get();
  Settings settings = Settings::Of(user_dir);
  // Runs before the defaults are written: a new install has no rung yet and passes through, and
  // the defaults then start it on the top rung.
  MigrateOldSettings(settings);
  // A server or a start out of sight does not mark the file, so the first visible start of a
  // client still gets the defaults.
  if (client && !StartsOutOfSight()) WriteNewInstallDefaults(settings);
  // The menu settles the file's antialiasing when it loads it; this start already runs what it
  // will show and save, not the renderer's own default.
  if (client && FLAGS_vn_launcher.Get()) SettleAntialiasingDefault(settings);
  // Comes before the renderer step, which reads the antialiasing and sharpness that this sets.
  ApplySavedFlags(settings);
  if (client) ApplyRendererSettings(settings);
  // The window keys have the last word, even over a "cvar." entry for the same flag.
  ApplyWindowSettings(settings);
}

fs::path SavedGameDir(const fs::path& user_dir) { return Settings::Of(user_dir).Get("game_dir"); }

void CheckShadersAfterUpdate(const fs::path& user_dir, const fs::path& cache_dir) {
  const std::string prepared_for = Settings::Of(user_dir).Get("shaders_prepared_for");
  g_shaders_after_update = update::PrepareShadersAfterUpdate(cache_dir, prepared_for);
  // Both must hold: the saved version is this one, and the pipeline file still exists. A deleted
  // cache therefore counts as not prepared.
  g_shaders_prepared = prepared_for == VnVersion() && qor::IsFile(PipelineStorageFile(cache_dir));
  if (g_shaders_prepared) {
    QOR_LOG_INFO(
        "VN shaders: prepared for v{} already: no shader page, the stored pipelines are made "
        "behind the menus",
        VnVersion());
  } else if (!g_shaders_after_update) {
    QOR_LOG_INFO("VN shaders: not prepared for v{} yet ({}): the shader page compiles them",
                 VnVersion(),
                 prepared_for.empty()
                     ? "never prepared: a first start, or a setup closed before they were done"
                     : "the renderer's storage is gone");
  }
}

// Meaningful only after CheckShadersAfterUpdate, like the function below; neither looks at the
// files again.
bool ShadersAfterUpdate() { return g_shaders_after_update; }
bool ShadersPreparedAtStart() { return g_shaders_prepared; }

}  // namespace varnok

/*
 * Polls the renderer for answers that arrive some time after the start, and keeps them in the
 * settings. While "auto_detect_gpu" is "pending", the GPU is timed in a calm stretch and the
 * result chooses a tier of settings. The two upscaler answers are asked for until they come, then
 * noted in `RendererNotes`, so that they are handled once in a run.
 */
#include <algorithm>

#include "qor/cvar/flag_text.h"
#include "qor/logging/log.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/settings/presets.h"
#include "varnok/settings/upscaler.h"

namespace varnok::menu {
namespace {

// The GPU is timed only after this long without a slow frame or other work for it.
constexpr double kCalmSeconds = 3;
constexpr float kSlowFrameSeconds = 0.05f;

struct RendererNotes {
  bool benchmark_started = false;
  double benchmark_not_before = 0;
  bool nis_noted = false;
  bool temporal_noted = false;
};

void WatchShadersBehindMenus(GameMenu& menu) {
  const auto progress = menu.game->shader_progress();
  if (!progress || !progress->finished) return;
  // Ends this watch, and also lifts one of the conditions that hold back the GPU timing.
  menu.shaders.behind_menus = false;
  QOR_LOG_INFO(
      "VN shaders: {} stored pipelines made behind the menus, {:.1f} s after the menu came up",
      progress->done, ImGui::GetTime() - menu.shaders.behind_since);
}

void StartBenchmarkWhenCalm(GameMenu& menu, RendererNotes& notes, float frame_seconds) {
  // Each frame that is not calm moves the earliest start to 3 s from now: a frame of 0.06 s at
  // time 10 puts it at 13, and another at 12 puts it at 15.
  if (menu.page == Page::kShaders || menu.shaders.behind_menus || menu.launcher.mode ||
      frame_seconds > kSlowFrameSeconds) {
    notes.benchmark_not_before = ImGui::GetTime() + kCalmSeconds;
  } else if (ImGui::GetTime() >= notes.benchmark_not_before) {
    notes.benchmark_started = true;
    menu.game->GpuBenchmarkStart();
  }
}

// Whether the settings are still those that were assumed before the timing.
bool FastTierUntouched(GameMenu& menu) {
  // One differing value is enough to make this false, be it the frame rate or a setting of the
  // tier; the player's settings are then kept.
  return menu.settings.Is("frame_rate", menu.settings.View("auto_detect_fps")) &&
         std::ranges::all_of(TierSettings(kFastTier), [&](const auto& setting) {
           return PresetValueMatches(setting.first, menu.Cvar(setting.first), setting.second);
         });
}

// The timing takes a while, so the result is asked for in each frame until it is there.
void AutoDetectWhenTimed(GameMenu& menu, RendererNotes& notes, float frame_seconds) {
  if (!notes.benchmark_started) StartBenchmarkWhenCalm(menu, notes, frame_seconds);
  const auto time = menu.game->GpuBenchmarkResult();
  if (!time) return;
  const double ratio = GpuRatio(*time);
  menu.settings.Set(kGpuRatioKey, qor::cvar::ToText(ratio));
  // Written before the tier is chosen, because `WatchRenderer` looks for "pending": whichever
  // branch follows, the timing is not used a second time.
  menu.settings.Store("auto_detect_gpu", "done");

  const int tier = TierForRatio(ratio);
  // The fast tier was assumed before the timing, so there is nothing to apply.
  if (tier == kFastTier) {
    QOR_LOG_INFO(
        "VN launcher: auto detect: the GPU timed at {:.1f} times an RTX 4070 Ti's time: the fast "
        "tier stays",
        ratio);
  } else if (FastTierUntouched(menu)) {
    ApplyTier(menu, tier, ratio, " (the GPU timed in the game)");
  } else {
    QOR_LOG_INFO(
        "VN launcher: auto detect: the GPU timed at {:.1f} times an RTX 4070 Ti's time, but the "
        "settings were changed since: kept",
        ratio);
  }
}

// This and the next are true once the renderer has answered.
bool NoteNisSupport(GameMenu& menu) {
  const auto nis = menu.game->NisSupport();
  if (!nis) return false;
  const std::string_view value = nis->runs ? "1" : "0";
  // The same answer for the same GPU is neither written nor logged again, but still counts as
  // noted. The GPU is compared too, so that a changed card is recorded even when the answer stays
  // the same.
  if (menu.settings.Is("nis_support", value) && menu.settings.Is("nis_support_gpu", nis->gpu))
    return true;
  menu.settings.Set("nis_support", value);
  menu.settings.Store("nis_support_gpu", nis->gpu);
  QOR_LOG_INFO("VN upscaler: NVIDIA NIS {} on {}: {} in the Upscaler row from now on",
               nis->runs ? "runs" : "does not run", nis->gpu,
               nis->runs ? "offered" : "not offered");
  return true;
}

bool NoteTemporalSupport(GameMenu& menu) {
  const auto runs = menu.game->TemporalSupport();
  if (!runs) return false;
  // Commas stand on both sides of each name, so a search for ",fsr," matches whole names only.
  // With FSR and DLSS but no XeSS this gives ",fsr,dlss,taa,"; TAA is in the list whatever the GPU
  // runs.
  const std::string list = fmt::format(",{}{}{}taa,", runs->fsr31 ? "fsr," : "",
                                       runs->xess ? "xess," : "", runs->dlss ? "dlss," : "");
  if (!menu.settings.Is("temporal_support", list)) {
    menu.settings.Store("temporal_support", list);
    QOR_LOG_INFO("VN upscaler: the Upscaler row offers {}", list);
  }
  // Checked even when the list is unchanged, as the player's choice can change without it. A
  // fallback equal to the choice means that the choice stands.
  const std::string chosen = menu.Cvar("vn_temporal");
  if (const std::string_view fallback = TemporalFallback(chosen, list); chosen != fallback) {
    QOR_LOG_INFO("VN upscaler: {} does not run on this GPU: {} from the next start", chosen,
                 fallback);
    menu.settings.Store("cvar.vn_temporal", fallback);
  }
  return true;
}

}  // namespace

void WatchRenderer(GameMenu& menu, float frame_seconds) {
  RendererNotes& notes = menu.State<RendererNotes>();
  if (menu.shaders.behind_menus) WatchShadersBehindMenus(menu);
  if (menu.settings.Is("auto_detect_gpu", "pending"))
    AutoDetectWhenTimed(menu, notes, frame_seconds);
  if (!notes.nis_noted) notes.nis_noted = NoteNisSupport(menu);
  if (!notes.temporal_noted) notes.temporal_noted = NoteTemporalSupport(menu);
}

}  // namespace varnok::menu

/*
 * Translates the player's vn_ flags into the prismark_ flags of the renderer. ApplyUpscaler
 * settles the antialiasing first and the scaling second, and the Use helpers write their results
 * straight into the flag registry. That order matters: a temporal upscaler sets the scaling to
 * bilinear, so the second step finds neither FSR 1 nor NIS to run on top of it. DrawnSize sets no
 * flag and works out the drawn size for a display.
 */
#include "varnok/settings/upscaler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/settings/flags.h"

namespace varnok {
namespace {

using qor::cvar::GetFlagByName;
using qor::cvar::SetFlagByName;
using qor::cvar::ToText;

// Kept apart from prismark_sharpness because ApplyUpscaler overwrites that flag, and
// UseRenderScale needs the plain value back.
std::string g_plain_sharpness = "-1";

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> texts) {
  return std::ranges::find(texts, text) != texts.end();
}

// Joins upscaler and mode, so "fsr" with "balanced" gives "fsr_balanced". A mode outside the list
// counts as "native", "dlss" with "native" becomes "dlaa", and "taa" takes no mode.
std::string TemporalAntialiasing() {
  const std::string upscaler = FLAGS_vn_temporal.Get();
  std::string mode = FLAGS_vn_temporal_mode.Get();
  if (!IsOneOf(mode, {"quality", "balanced", "performance", "ultra_performance"})) mode = "native";
  if (upscaler == "taa") return upscaler;
  if (upscaler == "dlss" && mode == "native") return "dlaa";
  return upscaler + "_" + mode;
}

void UseTemporalUpscaler(bool log) {
  const std::string antialiasing = TemporalAntialiasing();
  SetFlagByName("prismark_antialiasing", antialiasing);
  SetFlagByName("prismark_scaling", "bilinear");
  if (log) {
    QOR_LOG_INFO("VN upscaler: temporal, {} (its own sharpening; no other antialiasing)",
                 antialiasing);
  }
}

// When NIS gives way to FSR 1 the flag is changed too, so that the registry agrees with the
// returned name.
std::string ScalingThatRuns(bool log, std::string_view nis_support) {
  const std::string scaling = GetFlagByName("prismark_scaling");
  if (scaling != "nis" || nis_support != "0") return scaling;
  SetFlagByName("prismark_scaling", "fsr");
  if (log) {
    QOR_LOG_INFO(
        "VN upscaler: NVIDIA NIS does not run on this GPU (its last start found): AMD FSR 1 "
        "instead");
  }
  return "fsr";
}

void UseSpatialUpscaler(bool log, std::string_view name) {
  const std::string mode = FLAGS_vn_upscaler_mode.Get();
  const double divisor = UpscalerRatio(mode);
  SetFlagByName("prismark_upscale_ratio", ToText(divisor));
  SetFlagByName("prismark_sharpness", "-1");
  if (log) {
    QOR_LOG_INFO(
        "VN upscaler: {} at {} (the display's size over {:.1f}, never below 720p), its own "
        "sharpening",
        name, mode, divisor);
  }
}

void UseRenderScale(bool log) {
  const double percent = qor::cvar::Bounded(FLAGS_vn_render_scale.Get(), 50, 150);
  // Within half a percent of 100 the game counts as unscaled and the ratio is "0". Otherwise the
  // percentage becomes a divisor: 50 gives 2, and 150 gives about 0.67.
  const bool scaled = std::abs(percent - 100) > 0.5;
  SetFlagByName("prismark_scaling", "bilinear");
  SetFlagByName("prismark_upscale_ratio", scaled ? ToText(100 / percent) : "0");
  SetFlagByName("prismark_sharpness", g_plain_sharpness);
  if (log) {
    QOR_LOG_INFO("VN upscaler: Off, the game drawn at {:.0f}% of the display's resolution{}",
                 percent, scaled ? " (never below 720 lines)" : "");
  }
}

}  // namespace

double UpscalerRatio(std::string_view mode) {
  const auto found = std::ranges::find(kUpscalerModes, mode, &UpscalerMode::name);
  return found != kUpscalerModes.end() ? found->divisor : 1.5;
}

std::pair<int32_t, int32_t> DrawnSizeFor(int32_t width, int32_t height, double divisor) {
  return DrawnSize(width, height, divisor, qor::cvar::Query<bool>("prismark_fill_screen"));
}

std::pair<int32_t, int32_t> DrawnSize(int32_t width, int32_t height, double divisor,
                                      bool fill_screen) {
  // The stage is 1280 by 720, widened to the display's shape if it fills the screen. At 3440 by
  // 1440 the widening is 1.34375 and the stage 1720 wide; it fits twice, and a divisor of 1.5
  // leaves a scale of 1.33, so 2293 by 960. The scale stops at 1: 1920 by 1080 over 1.7 gives 1280
  // by 720.
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double widening = w / h / (16.0 / 9);
  const bool fills = fill_screen && std::abs(widening - 1) > 0.01;
  const double stage_width = fills ? 1280 * widening : 1280;
  const double scale = std::max(std::min(h / 720, w / stage_width) / std::max(1.0, divisor), 1.0);
  return {std::lround(stage_width * scale), std::lround(720 * scale)};
}

bool IsTemporalUpscaler(std::string_view name) {
  return IsOneOf(name, {"fsr", "taa", "fsr4", "dlss", "xess"});
}

bool TemporalUpscalerOn() { return IsTemporalUpscaler(FLAGS_vn_temporal.Get()); }

std::string_view TemporalFallback(std::string_view mode, std::string_view support) {
  if (mode == "off" || mode == "taa") return mode;
  // The commas keep "fsr" from matching inside "fsr4", so the saved list must begin and end with
  // one.
  const bool found =
      IsTemporalUpscaler(mode) && support.find(fmt::format(",{},", mode)) != support.npos;
  return found ? mode : "off";
}

std::string PostAntialiasing(std::string_view text) {
  const bool known = text == "off" || text.starts_with("smaa") || text.starts_with("cmaa");
  return std::string(known ? text : "fxaa");
}

void SetPlainSharpness(std::string_view value) { g_plain_sharpness = value; }

bool IsUpscalerFlag(std::string_view flag) {
  return IsOneOf(flag, {"vn_temporal", "vn_temporal_mode", "vn_render_scale", "vn_upscaler_mode",
                        "vn_post_aa", "prismark_scaling", "prismark_sharpness"});
}

void ApplyUpscaler(bool log, std::string_view nis_support) {
  const bool temporal = TemporalUpscalerOn();
  if (temporal) {
    UseTemporalUpscaler(log);
  } else {
    SetFlagByName("prismark_antialiasing", PostAntialiasing(FLAGS_vn_post_aa.Get()));
  }
  if (!FLAGS_server.Get()) SetFlagByName("prismark_check_nis", "true");
  SetFlagByName("prismark_resolution_scale", "0");

  const std::string scaling = ScalingThatRuns(log, nis_support);
  if (scaling == "fsr" || scaling == "nis") {
    UseSpatialUpscaler(log, scaling == "fsr" ? "AMD FSR 1" : "NVIDIA NIS");
  } else {
    UseRenderScale(log);
  }
  // Has to come last: a temporal upscaler also passes through UseRenderScale, which has just
  // written the plain sharpness. "taa" keeps that value.
  if (temporal && !FLAGS_vn_temporal.Is("taa")) SetFlagByName("prismark_sharpness", "0");
}

}  // namespace varnok

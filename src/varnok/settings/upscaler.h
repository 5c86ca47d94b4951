// Turns the player's upscaler and antialiasing choices into the native renderer's flags. UI thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace varnok {

struct UpscalerMode {
  std::string_view name;
  std::string_view label;
  // Of the display's size.
  double divisor;
};

inline constexpr std::array kUpscalerModes{
    UpscalerMode{"native", "Native", 1.0},
    UpscalerMode{"quality", "Quality", 1.5},
    UpscalerMode{"balanced", "Balanced", 1.7},
    UpscalerMode{"performance", "Performance", 2.0},
};

// 1.5 for a name that is no mode.
double UpscalerRatio(std::string_view mode);
// The width and height that the game is drawn at on such a display.
std::pair<int32_t, int32_t> DrawnSizeFor(int32_t width, int32_t height, double divisor);
// The same with `prismark_fill_screen` as given, for a caller that reads it once for many sizes.
std::pair<int32_t, int32_t> DrawnSize(int32_t width, int32_t height, double divisor,
                                      bool fill_screen);

// For a value of `vn_temporal`, and for the flag as it is.
bool IsTemporalUpscaler(std::string_view name);
bool TemporalUpscalerOn();
// What runs in place of a temporal upscaler, given the saved list of those that the GPU supports
// (",fsr,xess,taa," and the like). The renderer's own runs on every device; another runs only where
// the last start found it.
std::string_view TemporalFallback(std::string_view mode, std::string_view support);
// The text itself when it names an antialiasing that needs no temporal upscaler, else "fxaa".
std::string PostAntialiasing(std::string_view text);

// The sharpness that the renderer gets back when no upscaler brings its own.
void SetPlainSharpness(std::string_view value);
// Whether a change of the flag calls for `ApplyUpscaler`.
bool IsUpscalerFlag(std::string_view flag);
// `nis_support` is "0" when the last start found that NIS does not run.
void ApplyUpscaler(bool log, std::string_view nis_support);

}  // namespace varnok

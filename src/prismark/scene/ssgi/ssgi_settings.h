#pragma once

#include <cstdint>
#include <string_view>

#include "prismark/scene/screen_space/screen_space.h"

namespace prismark {

// One frame's settings of the indirect lighting; the defaults are the flags'.
struct SsgiSettings {
  using Resolution = WorkingResolution;

  // The `native_gi_` flags, brought within their limits.
  static SsgiSettings FromCvars();
  static Resolution ParseResolution(std::string_view text) {
    return screen_space::ParseResolution(text);
  }
  static const char* ResolutionName(Resolution resolution) {
    return screen_space::ResolutionName(resolution);
  }

  int32_t mode = 1;      // 0 off, 1 on, 2 the bounce light only.
  int32_t quality = 2;   // 1 to 3.
  int32_t distance = 2;  // 1 to 4.
  float intensity = 1;
  Resolution resolution = Resolution::kAuto;
  bool temporal = true;
  bool upscaler_temporal = false;  // An upscaler accumulates the picture already.
  bool gpu_time = false;
  float radius = 0;      // In metres; 0: the quality's.
  float thickness = 0;   // Of what is seen, in metres; 0: from the radius.
  float albedo = 0.75f;  // The brightest, as a picture value.
  float occlusion = 0;   // The share of the ambient light that surroundings can take away.
  int32_t debug = 0;     // 1 the bounce light, 2 the change on grey, 3 the visibility.
  float ambient = 0.25f;
  float gamma = 2.2f;
  float sunlit = 0.65f;  // The extra light that bright surfaces send.
};

}  // namespace prismark

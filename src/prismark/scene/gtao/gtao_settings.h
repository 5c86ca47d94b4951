#pragma once

#include <cstdint>
#include <string_view>

#include "prismark/scene/screen_space/screen_space.h"

namespace prismark {

// One frame's settings of the ambient occlusion; the defaults are the flags'.
struct GtaoSettings {
  using Quality = WorkingResolution;

  // The `native_ao_` flags, brought within their limits.
  static GtaoSettings FromCvars();
  static Quality ParseQuality(std::string_view text) { return screen_space::ParseResolution(text); }
  static const char* QualityName(Quality quality) { return screen_space::ResolutionName(quality); }

  int32_t mode = 1;      // 0 off, 1 on, 2 the occlusion only.
  int32_t strength = 3;  // 1 to 3.
  int32_t samples = 2;   // 1 to 3.
  Quality quality = Quality::kAuto;
  int32_t normal_smoothing = 2;  // 0 to 2.
  bool temporal = true;
  bool upscaler_temporal = false;  // An upscaler accumulates the picture already.
  bool gpu_time = false;
  float radius = 0;  // In world units; 0: from the camera, times `radius_scale`.
  float radius_scale = 1;
  float falloff = 0;  // Of the radius; 0: the usual.
  float power = 0;    // 0: by the strength.
  float fade = 0;     // In near-plane distances; 0: none.
};

}  // namespace prismark

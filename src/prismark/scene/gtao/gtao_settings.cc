/*
 * Declares the ambient occlusion's flags and gathers them into one GtaoSettings value. Each
 * FromCvars call reads the flags afresh, so a changed flag shows in the next value taken and not
 * in one already handed out. The whole numbers have their limits both in their definitions and in
 * FromCvars, and the two must be changed together. The defaults here are repeated as the struct's
 * member defaults and have to stay equal to those.
 */
#include "prismark/scene/gtao/gtao_settings.h"

#include <algorithm>

#include "qor/cvar/flag.h"

QOR_DEFINE_INT32(native_ao_mode, 1, "Prismark",
                 "Ambient occlusion (GTAO, read every frame): 0 off, 1 on, 2 the occlusion only",
                 {.minimum = 0, .maximum = 2});
QOR_DEFINE_INT32(native_ao_strength, 3, "Prismark",
                 "Ambient occlusion strength, 1 to 3 (read every frame): XeGTAO's final power 1.6, "
                 "2.2 or 3.0 and a radius of 6, 8 or 12 near-plane distances",
                 {.minimum = 1, .maximum = 3});
QOR_DEFINE_INT32(native_ao_samples, 2, "Prismark",
                 "GTAO sample quality (read every frame): 1 low (2 slices x 2 steps), 2 medium (3 "
                 "x 3), 3 high (9 x 3), independently of native_ao_quality's resolution",
                 {.minimum = 1, .maximum = 3});
QOR_DEFINE_STRING(native_ao_quality, "auto", "Prismark",
                  "GTAO's resolution (read every frame): full or half (of the scene's targets at "
                  "the render scale), or auto (full below a render scale of 1.5, half from 1080p "
                  "up)",
                  {.allowed = {"auto", "full", "half"}});
QOR_DEFINE_INT32(native_ao_normal_smoothing, 2, "Prismark",
                 "GTAO normal smoothing (read every frame): 0 off, 1 low, 2 high. The normals "
                 "rebuilt from depth are flat per triangle, so low-poly models get faceted "
                 "occlusion; this blurs them across each surface (silhouettes and right-angle "
                 "edges stay sharp)",
                 {.minimum = 0, .maximum = 2});
QOR_DEFINE_BOOL(native_ao_temporal, true, "Prismark",
                "GTAO noise smoothing (read every frame): blend each pixel's occlusion with last "
                "frame's (or let the temporal upscaler do it). Off shows the raw, grainier "
                "occlusion");
QOR_DEFINE_BOOL(native_ao_gpu_time, false, "Prismark",
                "Time the ambient occlusion's GPU work and log the average every 600 frames");
// For this flag and for falloff, power and fade, zero is a marker and not a quantity: it picks the
// built-in choice or, for the fade, none at all. None of these has declared limits, so FromCvars
// deals with values below zero.
QOR_DEFINE_DOUBLE(native_ao_radius, 0, "Prismark",
                  "GTAO's occlusion radius in the game's world units; 0: from the camera (the "
                  "strength's radius in near-plane distances)");
// Has no effect while native_ao_radius gives a radius in world units.
QOR_DEFINE_DOUBLE(native_ao_radius_scale, 1, "Prismark",
                  "GTAO's radius from the camera times this (tuning)");
QOR_DEFINE_DOUBLE(native_ao_falloff, 0, "Prismark",
                  "GTAO's falloff range, 0 to 1 of the radius (0: XeGTAO's 0.615)");
QOR_DEFINE_DOUBLE(native_ao_power, 0, "Prismark",
                  "GTAO's final power (0: from native_ao_strength)");
QOR_DEFINE_DOUBLE(native_ao_fade, 0, "Prismark",
                  "GTAO's occlusion fades out linearly to this many near-plane distances (0: "
                  "none)");

namespace prismark {

// No flag feeds `upscaler_temporal`, so it leaves here false and whoever knows about the upscaler
// has to set it afterwards.
GtaoSettings GtaoSettings::FromCvars() {
  // A negative value becomes zero and so means "not set": -0.5 for the power gives 0, and the
  // strength decides. Not-a-number also ends as zero, because std::max returns its first argument
  // when the comparison fails.
  const auto not_negative = [](const qor::cvar::Flag<double>& flag) {
    return static_cast<float>(std::max(0.0, flag.Get()));
  };
  return {.mode = std::clamp(FLAGS_native_ao_mode.Get(), 0, 2),
          .strength = std::clamp(FLAGS_native_ao_strength.Get(), 1, 3),
          .samples = std::clamp(FLAGS_native_ao_samples.Get(), 1, 3),
          .quality = ParseQuality(FLAGS_native_ao_quality.Get()),
          .normal_smoothing = std::clamp(FLAGS_native_ao_normal_smoothing.Get(), 0, 2),
          .temporal = FLAGS_native_ao_temporal.Get(),
          .gpu_time = FLAGS_native_ao_gpu_time.Get(),
          .radius = not_negative(FLAGS_native_ao_radius),
          .radius_scale = static_cast<float>(FLAGS_native_ao_radius_scale.Get()),
          .falloff = not_negative(FLAGS_native_ao_falloff),
          .power = not_negative(FLAGS_native_ao_power),
          .fade = not_negative(FLAGS_native_ao_fade)};
}

}  // namespace prismark

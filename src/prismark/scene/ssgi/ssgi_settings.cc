/*
 * Defines the flags that steer the indirect lighting and turns their values into one plain
 * SsgiSettings. The flags hold text, integers and doubles as the user gave them. FromCvars is
 * where they are brought into range and narrowed to the types that the renderer works with, so
 * code behind it need not look at a flag. The defaults here and those in the struct have to be
 * kept equal.
 */
#include "prismark/scene/ssgi/ssgi_settings.h"

#include <algorithm>

#include "qor/cvar/flag.h"

QOR_DEFINE_INT32(native_gi_mode, 1, "Prismark",
                 "Global illumination (screen space, one bounce of light from the lit scene; read "
                 "every frame): 0 off, 1 on, 2 the bounce light only",
                 {.minimum = 0, .maximum = 2});
// These figures repeat the kQualities table in ssgi.cc, and the scale of 1.5 repeats
// kHalfResolutionAboveScale.
QOR_DEFINE_INT32(native_gi_quality, 2, "Prismark",
                 "Global illumination quality (read every frame): 1 low (1 slice x 5 steps, 3 m), "
                 "2 medium (2 x 6, 5 m), 3 high (4 x 10, 8 m, full resolution up to a render scale "
                 "of 1.5)",
                 {.minimum = 1, .maximum = 3});
// The metres come from Ssgi::DistanceMetres and the last quarter from kFadeStart, 0.75 of the
// limit.
QOR_DEFINE_INT32(native_gi_distance, 2, "Prismark",
                 "Global illumination distance (read every frame): 1 near (16 m), 2 medium (32 m), "
                 "3 far (64 m), 4 full (no limit); the last quarter fades out",
                 {.minimum = 1, .maximum = 4});
// The floating-point flags name their range in the help text alone. The limit itself is applied in
// FromCvars and has to be changed there as well.
QOR_DEFINE_DOUBLE(native_gi_intensity, 1, "Prismark",
                  "Global illumination strength, 0 to 8 (read every frame): 1 normal, 4 strong");
QOR_DEFINE_STRING(native_gi_resolution, "auto", "Prismark",
                  "Global illumination's working resolution (read every frame): full or half (of "
                  "the scene's targets at the render scale), or auto (the quality's: half for low "
                  "and medium)",
                  {.allowed = {"auto", "full", "half"}});
QOR_DEFINE_BOOL(native_gi_temporal, true, "Prismark",
                "Global illumination noise smoothing (read every frame): blend each pixel's light "
                "with last frame's where the camera saw the same surface (or let the temporal "
                "upscaler do it)");
QOR_DEFINE_BOOL(native_gi_gpu_time, false, "Prismark",
                "Time the global illumination's GPU work and log the average every 600 frames");
// Only a value above 0 replaces the quality's radius. A change of it also changes the thickness
// when that is left at 0.
QOR_DEFINE_DOUBLE(native_gi_radius, 0, "Prismark",
                  "Global illumination's gather radius in world units (metres); 0: the quality's "
                  "3, 5 or 8");
QOR_DEFINE_DOUBLE(native_gi_thickness, 0, "Prismark",
                  "How deep a surface seen on the screen is taken to be, world units; 0: a fifth "
                  "of the radius, 0.25 to 1");
QOR_DEFINE_DOUBLE(native_gi_albedo, 0.75, "Prismark",
                  "The brightest surface colour the global illumination assumes, 0.05 to 1 (a "
                  "picture value)");
// Has no effect in a frame whose inputs say that ambient occlusion has run, since ConstantsFor
// then passes a share of 0.
QOR_DEFINE_DOUBLE(native_gi_occlusion, 0, "Prismark",
                  "With the ambient occlusion off: how much of the flat ambient light the global "
                  "illumination takes away where the surroundings hide the sky, 0 to 1 (0: it only "
                  "adds light)");
// A view other than 0 wins over mode 2, which by itself selects view 1.
QOR_DEFINE_INT32(native_gi_debug, 0, "Prismark",
                 "Global illumination debug view: 0 the picture, 1 the bounce light, 2 the change "
                 "on grey, 3 the visibility",
                 {.minimum = 0, .maximum = 3});
QOR_DEFINE_DOUBLE(native_gi_ambient, 0.25, "Prismark",
                  "The scene's flat ambient light as a grey picture value, 0.01 to 1 (default "
                  "0.25), from which the global illumination estimates albedo and sunlight");
QOR_DEFINE_DOUBLE(native_gi_gamma, 2.2, "Prismark",
                  "The scene colour's gamma for the global illumination, 1 to 3 (it works in "
                  "linear light)");
QOR_DEFINE_DOUBLE(native_gi_sunlit, 0.65, "Prismark",
                  "Extra light sent by surfaces brighter than the ambient lit ceiling (taken as "
                  "sunlit), 0 to 2; 0: the plain lit colour");

namespace prismark {

SsgiSettings SsgiSettings::FromCvars() {
  // Bounds the value as a double and narrows it afterwards.
  const auto within = [](const qor::cvar::Flag<double>& flag, double least, double most) {
    return static_cast<float>(qor::cvar::Bounded(flag.Get(), least, most));
  };
  // The integers are clamped here although their flags carry limits, so the struct keeps its
  // ranges by itself. Radius and thickness have a lower bound only: -2 becomes 0, which means the
  // automatic value, so a radius of -2 at medium quality ends as 5. The upscaler_temporal field
  // has no flag and keeps its default of false until a caller sets it.
  return {.mode = std::clamp(FLAGS_native_gi_mode.Get(), 0, 2),
          .quality = std::clamp(FLAGS_native_gi_quality.Get(), 1, 3),
          .distance = std::clamp(FLAGS_native_gi_distance.Get(), 1, 4),
          .intensity = within(FLAGS_native_gi_intensity, 0, 8),
          .resolution = ParseResolution(FLAGS_native_gi_resolution.Get()),
          .temporal = FLAGS_native_gi_temporal.Get(),
          .gpu_time = FLAGS_native_gi_gpu_time.Get(),
          .radius = static_cast<float>(std::max(0.0, FLAGS_native_gi_radius.Get())),
          .thickness = static_cast<float>(std::max(0.0, FLAGS_native_gi_thickness.Get())),
          .albedo = within(FLAGS_native_gi_albedo, 0.05, 1),
          .occlusion = within(FLAGS_native_gi_occlusion, 0, 1),
          .debug = std::clamp(FLAGS_native_gi_debug.Get(), 0, 3),
          .ambient = within(FLAGS_native_gi_ambient, 0.01, 1),
          .gamma = within(FLAGS_native_gi_gamma, 1, 3),
          .sunlit = within(FLAGS_native_gi_sunlit, 0, 2)};
}

}  // namespace prismark

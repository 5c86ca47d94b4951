/*
 * Defines the grass settings, with their defaults and help texts, and bounds six of them for the
 * shaders. The grass code reads the flags afresh while it builds a frame's constants, so a change
 * takes effect without a restart. Settings that shape the rings or the map's list of tufts are
 * compared with their last values in Grass::AdoptRings and MapTufts::Place, which then have the
 * tufts' states or the list made again.
 */
#include "prismark/scene/grass/flags.h"

QOR_DEFINE_BOOL(native_grass, false, "Prismark",
                "Experimental (read every frame): grass tufts on the terrain's flat, green ground");
// The first four menu steps double from 45 m to 360 m; doubling on gives 720 and 1440, six radii
// in all, as many as kMostRings.
QOR_DEFINE_DOUBLE(
    native_grass_radius, 1440, "Prismark",
    "Grass: the distance it reaches (m; 45, 90, 180, 360 and 1440 are the menu's Low to Full map). "
    "On a level's grass map every tuft within it is drawn (D152); without one, past 45 m in rings "
    "each twice as far, with tufts twice as far apart and larger");
QOR_DEFINE_BOOL(native_grass_water, true, "Prismark",
                "Grass: none where the water covers the ground (found each frame from the finished "
                "scene), while the level's water height is not known");
QOR_DEFINE_BOOL(native_grass_handoff, true, "Prismark",
                "Grass: one decision for a tuft in every ring (the nearer ring's, or the further "
                "one's for a tuft new to a ring); false: each ring decides apart, as before");
QOR_DEFINE_DOUBLE(native_grass_fade_band, 0.2, "Prismark",
                  "Grass: how gradually a tuft fades in and out with distance (each side of its "
                  "share; 0.06 before)");
QOR_DEFINE_BOOL(
    native_grass_bounds, true, "Prismark",
    "Grass: a tuft drawn while any of it may be on screen (false: its root or top, as before)");
QOR_DEFINE_BOOL(native_grass_fade_pass, true, "Prismark",
                "Grass: fading tufts drawn after the others without writing depth");
QOR_DEFINE_DOUBLE(native_grass_settle, 0.15, "Prismark",
                  "Grass: the time constant (s) of a tuft's look of its ground (how fast a change "
                  "of the ground's colour moves its decision)");
QOR_DEFINE_DOUBLE(
    native_grass_fade_time, 0.2, "Prismark",
    "Grass: the time (s) a tuft takes at least to fade in or out when its decision changes");
// Besides reaching the shaders in k_pops, this decides whether Grass::ReportCounts logs its line
// about pops.
QOR_DEFINE_BOOL(native_grass_pops, false, "Prismark",
                "Grass (developer): count the tufts whose opacity jumps in a frame while in view, "
                "logged with the counts");
QOR_DEFINE_BOOL(native_grass_steady, true, "Prismark",
                "Grass: where it grows decided over frames, from several pixels, and kept while "
                "its spot is hidden (false: from one pixel each frame, as before: tufts came and "
                "went as the camera moved)");
// A new size restarts every tuft's state through AdoptRings and, as part of the layout key in
// MapTufts::Place, also lays out the level's map again.
QOR_DEFINE_DOUBLE(native_grass_cell, 0.45, "Prismark",
                  "Grass prototype: one tuft per cell of this size (m)");
QOR_DEFINE_DOUBLE(native_grass_height, 0.45, "Prismark", "Grass prototype: a tuft's height (m)");
// At zero or less, Grass::Grows() is false. Density and height belong to the map's layout key;
// slope, green and hue do not, so changing those three lays nothing out again.
QOR_DEFINE_DOUBLE(native_grass_density, 0.7, "Prismark",
                  "Grass prototype: the share of cells with a tuft");
QOR_DEFINE_DOUBLE(
    native_grass_slope, 0.45, "Prismark",
    "Grass prototype: the steepest ground with grass (rise over run; 0.45 is 24 degrees)");
QOR_DEFINE_DOUBLE(
    native_grass_green, 0.45, "Prismark",
    "Grass prototype: the lowest saturation of the ground's lit colour where grass grows");
QOR_DEFINE_DOUBLE(native_grass_hue, 48, "Prismark",
                  "Grass prototype: the lowest hue (degrees, 60 is yellow, 120 green) of ground "
                  "where grass grows");
QOR_DEFINE_INT32(native_grass_debug, 0, "Prismark",
                 "Grass prototype: 1 tufts in one flat colour (where they grow), 2 also on ground "
                 "that is not green, 3 in every cell (no slope, view or hidden root test), 5 on "
                 "any ground in their own colours, 6 on any ground coloured by the level's map: "
                 "green grass, amber within the edge, red not grass");
QOR_DEFINE_BOOL(native_grass_gpu_time, false, "Prismark",
                "Grass prototype: time its GPU work and log the average every 600 frames");
// Switching this off makes MapTufts::state() report no map but keeps the loaded texture, so
// switching it on again needs no new upload.
QOR_DEFINE_BOOL(
    native_grass_map, true, "Prismark",
    "Grass: where it grows from the level's own map of its ground (its grass, given by the game: "
    "GrassMap), the same whatever the view; false: from the ground's colour on screen, as before");
QOR_DEFINE_DOUBLE(
    native_grass_edge, 1.5, "Prismark",
    "Grass: no tuft nearer than this (m) to ground that is not grass, on the level's map");
QOR_DEFINE_DOUBLE(
    native_grass_edge_fade, 2.5, "Prismark",
    "Grass: past that edge, tufts thin in and grow to their full size over this distance (m)");
// At the default of 1.5 the fade runs from 2.25 pixels down to 0.75; MapTufts::FillConstants works
// out both ends.
QOR_DEFINE_DOUBLE(
    native_grass_pixels, 1.5, "Prismark",
    "Grass on a level's map (D152): a far tuft fades out as it shrinks on screen from 1.5 times "
    "this size to half of it (pixels): a tuft of a pixel or two only shimmers");

namespace prismark::grass {

RangedFlags RangedFlags::Read() {
  using qor::cvar::Bounded;
  // A band of at most 0.45 on each side spans 0.9 in all, less than the whole range of shares. The
  // two times and the pixel size have lower limits above zero, so the shaders get no zero for
  // them, while both edge distances may be zero.
  return {.fade_band = Bounded(FLAGS_native_grass_fade_band.Get(), 0.02, 0.45),
          .settle = Bounded(FLAGS_native_grass_settle.Get(), 0.02, 5),
          .fade_time = Bounded(FLAGS_native_grass_fade_time.Get(), 0.02, 5),
          .edge = Bounded(FLAGS_native_grass_edge.Get(), 0, 15),
          .edge_fade = Bounded(FLAGS_native_grass_edge_fade.Get(), 0, 15),
          .pixels = Bounded(FLAGS_native_grass_pixels.Get(), 0.1, 20)};
}

}  // namespace prismark::grass

/*
 * Declares the grass settings for the code that reads them, and gathers the six numeric ones that
 * need limits into one plain struct.
 */
#pragma once

#include "prismark/scene/grass_map/grass_map.h"
#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(native_grass);
QOR_DECLARE_DOUBLE(native_grass_radius);
QOR_DECLARE_BOOL(native_grass_water);
QOR_DECLARE_BOOL(native_grass_handoff);
QOR_DECLARE_DOUBLE(native_grass_fade_band);
QOR_DECLARE_BOOL(native_grass_bounds);
QOR_DECLARE_BOOL(native_grass_fade_pass);
QOR_DECLARE_DOUBLE(native_grass_settle);
QOR_DECLARE_DOUBLE(native_grass_fade_time);
QOR_DECLARE_BOOL(native_grass_pops);
QOR_DECLARE_BOOL(native_grass_steady);
QOR_DECLARE_DOUBLE(native_grass_cell);
QOR_DECLARE_DOUBLE(native_grass_height);
QOR_DECLARE_DOUBLE(native_grass_density);
QOR_DECLARE_DOUBLE(native_grass_slope);
QOR_DECLARE_DOUBLE(native_grass_green);
QOR_DECLARE_DOUBLE(native_grass_hue);
QOR_DECLARE_INT32(native_grass_debug);
QOR_DECLARE_BOOL(native_grass_gpu_time);
QOR_DECLARE_BOOL(native_grass_map);
QOR_DECLARE_DOUBLE(native_grass_edge);
QOR_DECLARE_DOUBLE(native_grass_edge_fade);
QOR_DECLARE_DOUBLE(native_grass_pixels);

namespace prismark::grass {

// What the shaders take of the flags that have a range, each within its range.
struct RangedFlags {
  // The band is a fraction of 1; settle and fade_time are in seconds.
  double fade_band, settle, fade_time;
  // Of the level's map.
  double edge, edge_fade, pixels;

  // Reads the flags anew on each call and keeps nothing, so callers within one frame each pay for
  // a read but see a changed setting at once.
  static RangedFlags Read();
};

}  // namespace prismark::grass

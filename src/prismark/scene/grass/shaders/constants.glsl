layout(std140, binding = 0) uniform GrassConstants {
  vec4 k_wvp[4];      // The rows of the terrain's view-projection.
  vec4 k_scale;       // From the heightmap to the world.
  vec4 k_offset;
  vec4 k_uv;          // Scale and offset of the heightmap's coordinates.
  vec4 k_ndc_scale;   // From the game's clip space to the host's.
  vec4 k_ndc_offset;
  vec4 k_camera;      // Position; reach.
  vec4 k_grid;        // The first ring's cell size; cells across; its first cell.
  vec4 k_viewport;
  vec4 k_depth;       // The viewport's depth range; nearer is greater; seconds.
  vec4 k_params;      // Density; tuft height; steepest slope; lowest saturation.
  vec4 k_target;      // Scene size; heightmap size; debug mode.
  vec4 k_decode;      // Height decoding; heightmap format; lowest hue.
  vec4 k_level[6];    // Of each ring: cell size; first cell; radius.
  vec4 k_lod;         // Rings; generation; steady; kinds of plant pictures.
  vec4 k_kinds[16];   // Average colour; aspect.
  vec4 k_water;       // The water picture is fresh; its size; the water's height.
  vec4 k_finish;      // The finished scene's size over the scene's.
  vec4 k_probe;       // Place; is asked; id.
  vec4 k_fix;         // Hand-off; fade band; bounds test; fading list.
  vec4 k_pops;        // Are counted; frame number.
  vec4 k_lists;       // Tufts in each list.
  vec4 k_steps;       // In seconds: settling; fading; this frame.
  vec4 k_map;         // 1 in use, -1 being read, 0 none; origin; cell size.
  vec4 k_map2;        // Size in cells; edge; edge fade.
  vec4 k_map3;        // Frame parity.
  vec4 k_all;         // The layout's first cell; its cells across and down.
  vec4 k_all2;        // Most map tufts; pixels of no and of full opacity; pixels a metre at w = 1.
};

struct Tuft {
  vec3 root;
  float size;
  vec3 colour;
  float kind_and_seed;  // The whole part and the fraction.
  float fade;
};

// The game stores this over the distance as its depth.
const float kNearPlane = 0.1;

int DebugMode() { return int(round(k_target.w)); }
bool HasPictures() { return k_lod.w > 0.5; }
float PictureAspect(int kind) { return clamp(k_kinds[kind].w, 0.25, 2.5); }
float Luma(vec3 colour) { return dot(colour, vec3(0.3, 0.59, 0.11)); }

vec4 Clip(vec3 position) {
  vec4 clip = vec4(position, 1) * mat4(k_wvp[0], k_wvp[1], k_wvp[2], k_wvp[3]);
  clip.xyz = clip.xyz * k_ndc_scale.xyz + k_ndc_offset.xyz * clip.w;
  return clip;
}

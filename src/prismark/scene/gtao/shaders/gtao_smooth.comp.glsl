// Blurs the normals along GTAO_SMOOTH_DIR, within one surface, so that facets do not show.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform usampler2D g_srcSmoothNormals;
layout(binding = 2) uniform sampler2D g_srcSmoothDepth;
layout(binding = 3, r32ui) uniform writeonly uimage2D g_outSmoothNormals;

const int kTaps = 4;  // To each side.

// 0 at `none` and 1 at `full`.
float Ramp(float none, float full, float x) { return Saturate((x - none) / (full - none)); }

// The tap's normal, times how surely it belongs to the pixel's surface.
vec3 Tap(ivec2 tap, vec3 position, vec3 normal) {
  // The outermost normals lack a neighbour.
  if (!InWorkingArea(tap - 1) || !InWorkingArea(tap + 1)) return vec3(0.0);
  vec3 theirs = NormalAt(g_srcSmoothNormals, tap);
  vec3 way = ViewPosition(tap, texelFetch(g_srcSmoothDepth, tap, 0).x) - position;
  way /= max(length(way), 1e-6 * position.z);
  // A step in depth leaves the plane even where the normals agree, or runs along the view ray.
  float off_plane = max(abs(dot(normal, way)), abs(dot(theirs, way)));
  float along_view = abs(dot(way, normalize(position)));
  return theirs * Ramp(SmoothSines.y, SmoothSines.x, off_plane) * Ramp(0.966, 0.906, along_view) *
         Ramp(SmoothParams.w, SmoothParams.z, dot(normal, theirs));
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  uint bits = texelFetch(g_srcSmoothNormals, pixel, 0).x;
  float depth = texelFetch(g_srcSmoothDepth, pixel, 0).x;
  float radius = min(SmoothParams.x, SmoothParams.y / max(PixelSize(depth), 1e-9));
  if (radius >= 1.0) {
    vec3 position = ViewPosition(pixel, depth);
    vec3 normal = UnpackNormal(bits);
    vec3 sum = normal;
    for (int i = 1; i <= kTaps; ++i) {
      ivec2 offset = GTAO_SMOOTH_DIR * int(round(i * radius / kTaps));
      sum += exp(-0.0625 * i * i) *
             (Tap(pixel + offset, position, normal) + Tap(pixel - offset, position, normal));
    }
    bits = PackNormal(normalize(sum));
  }
  imageStore(g_outSmoothNormals, pixel, uvec4(bits));
}

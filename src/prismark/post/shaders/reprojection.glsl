// The camera's part of a motion texture.

// `range` holds the stored values at the near and the far plane.
float NormalizedDepth(float stored, vec2 range) { return (stored - range.x) / (range.y - range.x); }

// The way in pixels from a position of this frame to that of the same point in the last. False
// when the point was behind the camera.
bool Reproject(mat4 to_last, vec2 position, float depth, vec2 view_size, out vec2 motion) {
  const float kLongest = 32768.0;  // Finite as a half float.
  vec2 uv = position / view_size;
  vec4 last = to_last * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
  vec2 last_uv = last.xy / last.w * vec2(0.5, -0.5) + 0.5;
  motion = clamp((last_uv - uv) * view_size, -kLongest, kLongest);
  return last.w > 0.0;
}

layout(set = 0, binding = 0, std140) uniform BlurConstants {
  mat4 reprojection;
  vec4 size;   // Of the colour view and of the depth view.
  vec4 depth;  // The stored values at the near and the far plane; z: there is a reprojection.
  vec4 blur;   // The exposure in frames, the longest blur in colour pixels, and the taps.
};

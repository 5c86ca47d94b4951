// What the pixel passes of output scaling share.

layout(set = 0, binding = 0, std140) uniform ScalingConstants {
  ivec4 origin;  // xy: the output rectangle's first pixel in its target.
  vec4 size;     // Of the input, the top-left part of its texture, and of the output.
  vec4 param;    // x: the pass's sharpness.
};
layout(set = 0, binding = 1) uniform sampler2D source;
layout(location = 0) out vec4 out_color;

ivec2 OutputPixel() { return ivec2(gl_FragCoord.xy) - origin.xy; }

// In input texels, whose centres are at whole numbers.
vec2 InputPosition() { return (vec2(OutputPixel()) + 0.5) * size.xy / size.zw - 0.5; }

vec3 Load(ivec2 texel) {
  return texelFetch(source, clamp(texel, ivec2(0), ivec2(size.xy) - 1), 0).rgb;
}

// A texel and what the sharpeners need of its four neighbours.
struct Cross {
  vec3 centre;
  vec3 ring_sum, ring_min, ring_max;
};

Cross LoadCross(ivec2 p) {
  vec3 l = Load(p - ivec2(1, 0)), r = Load(p + ivec2(1, 0));
  vec3 t = Load(p - ivec2(0, 1)), b = Load(p + ivec2(0, 1));
  return Cross(Load(p), l + r + t + b, min(min(l, r), min(t, b)), max(max(l, r), max(t, b)));
}

// `lobe` is the neighbours' weight, between -1/4 and 0, against the centre's 1.
vec3 Sharpened(Cross c, float lobe) {
  return c.centre + (c.ring_sum - 4.0 * c.centre) * lobe / (1.0 + 4.0 * lobe);
}

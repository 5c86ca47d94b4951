layout(set = 0, binding = 0, std140) uniform AAConstants {
  vec4 rt_metrics;  // 1 / width, 1 / height, width, height.
};

ivec2 InPicture(ivec2 pixel) { return clamp(pixel, ivec2(0), ivec2(rt_metrics.zw) - 1); }

// Writes how far, in pixels, a point has to go to be where it was in the previous frame.
// PREVIOUS_LOCATION and CURRENT_LOCATION are those that the motion vertex shader put its two clip
// positions in.

layout(set = 0, binding = 0) uniform YuMotionConstants {
  vec4 ndc_to_pixels;  // half the viewport's width, minus half its height
};

layout(location = PREVIOUS_LOCATION) in vec4 previous_position;
layout(location = CURRENT_LOCATION) in vec4 current_position;
layout(location = 0) out vec2 out_motion;

void main() {
  out_motion = (previous_position.xy / previous_position.w -
                current_position.xy / current_position.w) * ndc_to_pixels.xy;
}

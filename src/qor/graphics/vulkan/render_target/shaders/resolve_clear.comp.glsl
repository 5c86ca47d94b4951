#version 450
// Clears a resolve's rectangle in the EDRAM buffer, eight samples of a row in each invocation.
// SAMPLE_WORDS is 1 or 2.

#include "resolve_area.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(push_constant) uniform Constants {
  uvec2 value;
  uint edram_info;
  uint coordinate_info;
};

layout(set = 0, binding = 0) writeonly buffer Edram { uvec4 edram[]; };

void main() {
  Area area = DecodeArea(edram_info, coordinate_info);
  uvec2 position = gl_GlobalInvocationID.xy * uvec2(8u, 1u);
  if (position.x >= area.width * area.surface.pixel_samples.x) return;

  position += area.origin * area.surface.pixel_samples;
  uint first = SampleAddress(area.surface, position) >> 2u;
  for (uint i = 0u; i < 2u * SAMPLE_WORDS; ++i) {
    edram[first + i] = SAMPLE_WORDS == 2 ? value.xyxy : value.xxxx;
  }
}

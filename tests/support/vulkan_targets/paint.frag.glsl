#version 450
// Gives every sample the bytes of TargetRig::Paint, and a depth finer than the guest's formats.
// Without WITH_COLOR, for a pass that has only depth, it writes the depth alone.

#ifdef WITH_COLOR
layout(location = 0) out vec4 color;
#endif

void main() {
  uint word = (uint(gl_FragCoord.x) + (uint(gl_FragCoord.y) << 12) + (uint(gl_SampleID) << 24) + 1u) *
              0x9E3779B1u;
  word = (word ^ (word >> 15)) * 0x85EBCA77u;
#ifdef WITH_COLOR
  color = unpackUnorm4x8(word);
#endif
  gl_FragDepth = uintBitsToFloat(0x3E000000u | (word >> 9) | 1u);
}

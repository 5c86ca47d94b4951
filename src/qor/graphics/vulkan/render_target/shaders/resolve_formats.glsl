// From the words of a sample to floats, and from floats to the words of a texel.

// xenos::TextureFormat.
const uint kDest1555 = 3u;
const uint kDest565 = 4u;
const uint kDest655 = 5u;
const uint kDest8888 = 6u;
const uint kDest2101010 = 7u;
const uint kDest88 = 10u;
const uint kDest8888A = 14u;
const uint kDest4444 = 15u;
const uint kDest101111 = 16u;
const uint kDest111110 = 17u;
const uint kDest16 = 24u;
const uint kDest1616 = 25u;
const uint kDest16161616 = 26u;
const uint kDest1616Float = 31u;
const uint kDest16161616Float = 32u;
const uint kDest8888As16161616 = 50u;
const uint kDest2101010As16161616 = 54u;
const uint kDest101111As16161616 = 55u;
const uint kDest111110As16161616 = 56u;

const uvec4 k8888 = uvec4(8u);
const uvec4 k1010102 = uvec4(10u, 10u, 10u, 2u);

uvec4 FieldOffsets(uvec4 widths) {
  return uvec4(0u, widths.x, widths.x + widths.y, widths.x + widths.y + widths.z) & 31u;
}

uvec4 FieldMasks(uvec4 widths) { return (uvec4(1u) << widths) - 1u; }

uvec4 UnpackFields(uint word, uvec4 widths) {
  return (uvec4(word) >> FieldOffsets(widths)) & FieldMasks(widths);
}

vec4 UnpackUnorm(uint word, uvec4 widths) {
  return vec4(UnpackFields(word, widths)) / vec4(FieldMasks(widths));
}

vec4 Unpack7e3(uint word) {
  uvec4 fields = UnpackFields(word, k1010102);
  vec3 normal = uintBitsToFloat((fields.rgb << 16u) + (124u << 23u));
  vec3 denormal = vec3(fields.rgb) * (1.0 / 512.0);
  return vec4(mix(normal, denormal, lessThan(fields.rgb, uvec3(128u))), float(fields.a) / 3.0);
}

// The fixed-point 16-bit formats span -32 to 32.
vec2 UnpackFixed16(uint word) {
  return max(vec2(ivec2(word << 16u, word) >> 16) * (32.0 / 32767.0), -32.0);
}

// The second word of a 32-bit sample is 0.
vec4 UnpackSample(uvec2 words, uint format) {
  switch (format) {
    case kSource8888:
    case kSource8888Gamma:
      return UnpackUnorm(words.x, k8888);
    case kSource2101010:
    case kSource2101010As10101010:
      return UnpackUnorm(words.x, k1010102);
    case kSource2101010Float:
    case kSource2101010FloatAs16161616:
      return Unpack7e3(words.x);
    case kSource1616:
    case kSource16161616:
      return vec4(UnpackFixed16(words.x), UnpackFixed16(words.y));
    case kSource1616Float:
    case kSource16161616Float:
      return vec4(unpackHalf2x16(words.x), unpackHalf2x16(words.y));
  }
  return vec4(uintBitsToFloat(words), 0.0, 0.0);
}

// A channel of no bits is left out, and NaN gives 0.
uint PackUnorm(vec4 color, uvec4 widths) {
  color = mix(vec4(0.0), min(color, 1.0), greaterThan(color, vec4(0.0)));
  uvec4 fields = uvec4(color * vec4(FieldMasks(widths)) + 0.5) << FieldOffsets(widths);
  return fields.x | fields.y | fields.z | fields.w;
}

uint PackUnorm16(vec2 pair) { return PackUnorm(pair.xyxy, uvec4(16u, 16u, 0u, 0u)); }

uint PackTexel16(vec4 color, uint format) {
  switch (format) {
    case kDest1555:
      return PackUnorm(color, uvec4(5u, 5u, 5u, 1u));
    case kDest565:
      return PackUnorm(color, uvec4(5u, 6u, 5u, 0u));
    case kDest655:
      return PackUnorm(color, uvec4(5u, 5u, 6u, 0u));
    case kDest88:
      return PackUnorm(color, uvec4(8u, 8u, 0u, 0u));
    case kDest4444:
      return PackUnorm(color, uvec4(4u));
    case kDest16:
      return PackUnorm16(vec2(color.r, 0.0));
  }
  return packHalf2x16(vec2(color.r, 0.0));
}

uint PackTexel32(vec4 color, uint format) {
  switch (format) {
    case kDest8888:
    case kDest8888A:
    case kDest8888As16161616:
      return PackUnorm(color, k8888);
    case kDest2101010:
    case kDest2101010As16161616:
      return PackUnorm(color, k1010102);
    case kDest101111:
    case kDest101111As16161616:
      return PackUnorm(color, uvec4(11u, 11u, 10u, 0u));
    case kDest111110:
    case kDest111110As16161616:
      return PackUnorm(color, uvec4(10u, 11u, 11u, 0u));
    case kDest1616:
      return PackUnorm16(color.rg);
    case kDest1616Float:
      return packHalf2x16(color.rg);
  }
  return floatBitsToUint(color.r);
}

uvec2 PackTexel64(vec4 color, uint format) {
  switch (format) {
    case kDest16161616:
      return uvec2(PackUnorm16(color.rg), PackUnorm16(color.ba));
    case kDest16161616Float:
      return uvec2(packHalf2x16(color.rg), packHalf2x16(color.ba));
  }
  return floatBitsToUint(color.rg);
}

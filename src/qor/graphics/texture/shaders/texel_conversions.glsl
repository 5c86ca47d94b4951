// Guest texels to host texels, for the formats that are not stored in 4x4 blocks.

// Conversions that keep the size take and give four words.

uvec4 Unchanged(uvec4 words) { return words; }

uvec4 R5G5B5A1ToB5G5R5A1(uvec4 words) {
  return (words & 0x83E083E0u) | ((words & 0x001F001Fu) << 10u) | ((words >> 10u) & 0x001F001Fu);
}

uvec4 R5G6B5ToB5G6R5(uvec4 words) {
  return (words & 0x07E007E0u) | ((words & 0x001F001Fu) << 11u) | ((words >> 11u) & 0x001F001Fu);
}

// The six-bit blue lands in the host's green; the view's swizzle puts the two back.
uvec4 R5G5B6ToB5G6R5(uvec4 words) {
  return ((words & 0x001F001Fu) << 11u) | ((words >> 5u) & 0x07FF07FFu);
}

uvec4 R4G4B4A4ToA4R4G4B4(uvec4 words) {
  return ((words & 0x0FFF0FFFu) << 4u) | ((words >> 12u) & 0x000F000Fu);
}

uvec4 PackHalves(vec4 low, vec4 high) {
  return uvec4(packHalf2x16(vec2(low.x, high.x)), packHalf2x16(vec2(low.y, high.y)),
               packHalf2x16(vec2(low.z, high.z)), packHalf2x16(vec2(low.w, high.w)));
}

uvec4 Unorm16ToHalf(uvec4 words) {
  const float kScale = 1.0 / 65535.0;
  return PackHalves(vec4(words & 0xFFFFu) * kScale, vec4(words >> 16u) * kScale);
}

uvec4 Snorm16ToHalf(uvec4 words) {
  const float kScale = 1.0 / 32767.0;
  return PackHalves(max(vec4(ivec4(words << 16u) >> 16) * kScale, -1.0),
                    max(vec4(ivec4(words) >> 16) * kScale, -1.0));
}

// Adding the top bit makes the largest depth exactly 1 without a division.
uvec4 DepthUnormToFloat(uvec4 words) {
  uvec4 depth = words >> 8u;
  return floatBitsToUint(vec4(depth + (depth >> 23u)) * (1.0 / 16777216.0));
}

uvec4 Depth20e4ToFloat(uvec4 words) {
  uvec4 depth = words >> 8u;
  uvec4 normal = (depth << 3u) + (112u << 23u);
  uvec4 denormal = floatBitsToUint(vec4(depth) * (1.0 / 17179869184.0));  // 2^-34
  return mix(normal, denormal, lessThan(depth, uvec4(1u << 20u)));
}

// Conversions that double the size take one word and give two.

uint PackBytes(uvec4 bytes) {
  return bytes.x | (bytes.y << 8u) | (bytes.z << 16u) | (bytes.w << 24u);
}

uvec4 UnpackBytes(uint word) { return (uvec4(word) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu; }

// The three fields of a 5:6:5 texel, from the lowest, as 8-bit values.
uvec3 Expand565(uint texel) {
  uvec3 fields = (uvec3(texel) >> uvec3(0u, 5u, 11u)) & uvec3(31u, 63u, 31u);
  return (fields << uvec3(3u, 2u, 3u)) | (fields >> uvec3(2u, 4u, 2u));
}

uvec2 R5G6B5ToRgba8(uint word) {
  return uvec2(PackBytes(Expand565(word).xyzz), PackBytes(Expand565(word >> 16u).xyzz));
}

// The four lowest nibbles as 8-bit values.
uvec4 ExpandNibbles(uint bits) { return ((uvec4(bits) >> uvec4(0u, 4u, 8u, 12u)) & 15u) * 17u; }

uvec2 R4G4B4A4ToRgba8(uint word) {
  return uvec2(PackBytes(ExpandNibbles(word)), PackBytes(ExpandNibbles(word >> 16u)));
}

uvec2 Gbgr8ToRgb8(uint word) {
  uvec4 bytes = UnpackBytes(word);
  return uvec2(PackBytes(bytes.wxyy), PackBytes(bytes.wzyy));
}

uvec2 Bgrg8ToRgb8(uint word) {
  uvec4 bytes = UnpackBytes(word);
  return uvec2(PackBytes(bytes.zyxx), PackBytes(bytes.zwxx));
}

uvec3 FieldOffsets(uvec3 widths) { return uvec3(0u, widths.x, widths.x + widths.y); }

uvec2 PackRgba16(uvec3 rgb, uint alpha) {
  return uvec2((rgb.x & 0xFFFFu) | (rgb.y << 16u), (rgb.z & 0xFFFFu) | (alpha << 16u));
}

uvec2 WidenUnorm(uint word, uvec3 widths) {
  uvec3 fields = (uvec3(word) >> FieldOffsets(widths)) & ((uvec3(1u) << widths) - 1u);
  return PackRgba16((fields << (16u - widths)) | (fields >> (2u * widths - 16u)), 0xFFFFu);
}

uvec2 WidenSnorm(uint word, uvec3 widths) {
  ivec3 fields = ivec3(uvec3(word) << (32u - widths - FieldOffsets(widths))) >> (32u - widths);
  // Both of the two most negative codes stand for -1.
  uvec3 magnitude = min(uvec3(abs(fields)), (uvec3(1u) << (widths - 1u)) - 1u);
  magnitude = (magnitude << (16u - widths)) | (magnitude >> (2u * widths - 17u));
  return PackRgba16(uvec3(ivec3(magnitude) * sign(fields)), 0x7FFFu);
}

uvec2 R10G11B11ToRgba16(uint word) { return WidenUnorm(word, uvec3(10u, 11u, 11u)); }
uvec2 R11G11B10ToRgba16(uint word) { return WidenUnorm(word, uvec3(11u, 11u, 10u)); }
uvec2 R10G11B11ToRgba16Snorm(uint word) { return WidenSnorm(word, uvec3(10u, 11u, 11u)); }
uvec2 R11G11B10ToRgba16Snorm(uint word) { return WidenSnorm(word, uvec3(11u, 11u, 10u)); }

// Decoders of the formats stored in 4x4 blocks. Each takes a block and a row of it and gives that
// row's four host texels, one in each component.

#include "texel_conversions.glsl"

uvec4 TwoBitCodes(uint codes, uint row) {
  return (uvec4(codes >> (8u * row)) >> uvec4(0u, 2u, 4u, 6u)) & 3u;
}

uvec4 LookUp(uvec4 palette, uvec4 codes) {
  return uvec4(palette[codes.x], palette[codes.y], palette[codes.z], palette[codes.w]);
}

// The two end points, then the colours one and two thirds of the way between them.
uvec4 FourColorPalette(uvec4 first, uvec4 second) {
  return uvec4(PackBytes(first), PackBytes(second), PackBytes((2u * first + second) / 3u),
               PackBytes((first + 2u * second) / 3u));
}

uvec4 EndPointColor(uint bgr565, uint alpha) { return uvec4(Expand565(bgr565).zyx, alpha); }

// The colour half of a block whose alpha is stored apart: alpha comes out as 0.
uvec4 DecodeColor(uvec2 block, uint row) {
  uvec4 palette = FourColorPalette(EndPointColor(block.x, 0u), EndPointColor(block.x >> 16u, 0u));
  return LookUp(palette, TwoBitCodes(block.y, row));
}

uvec4 DecodeDxt1(uvec2 block, uint row) {
  uvec4 first = EndPointColor(block.x, 255u);
  uvec4 second = EndPointColor(block.x >> 16u, 255u);
  uvec4 palette = FourColorPalette(first, second);
  if ((block.x & 0xFFFFu) <= (block.x >> 16u)) {
    palette.zw = uvec2(PackBytes((first + second) / 2u), 0u);
  }
  return LookUp(palette, TwoBitCodes(block.y, row));
}

uvec4 DecodeCtx1(uvec2 block, uint row) {
  uvec4 bytes = UnpackBytes(block.x);
  uvec4 palette = FourColorPalette(uvec4(bytes.yx, 0u, 0u), uvec4(bytes.wz, 0u, 0u));
  return LookUp(palette, TwoBitCodes(block.y, row));
}

uvec4 DecodeDxt3A(uvec2 block, uint row) {
  return ExpandNibbles(block[row >> 1u] >> (16u * (row & 1u)));
}

uvec4 DecodeDxt3AAs1111(uvec2 block, uint row) {
  uvec4 bits = DecodeDxt3A(block, row);
  return ((bits & 1u) | ((bits & 8u) << 1u) | ((bits & 4u) << 6u) | ((bits & 2u) << 11u)) * 15u;
}

uint InterpolateChannel(uint first, uint second, uint code) {
  if (code < 2u) return code == 0u ? first : second;
  if (first > second) return (first * (8u - code) + second * (code - 1u)) / 7u;
  if (code >= 6u) return code == 6u ? 0u : 255u;
  return (first * (6u - code) + second * (code - 1u)) / 5u;
}

uvec4 DecodeDxt5A(uvec2 block, uint row) {
  uint row_pair = row < 2u ? (block.x >> 16u) | (block.y << 16u) : block.y >> 8u;
  uvec4 codes = (uvec4(row_pair >> (12u * (row & 1u))) >> uvec4(0u, 3u, 6u, 9u)) & 7u;
  uvec2 ends = UnpackBytes(block.x).xy;
  uvec4 values;
  for (uint i = 0u; i < 4u; ++i) values[i] = InterpolateChannel(ends.x, ends.y, codes[i]);
  return values;
}

uvec4 DecodeDxt3(uvec4 block, uint row) {
  return DecodeColor(block.zw, row) | (DecodeDxt3A(block.xy, row) << 24u);
}

uvec4 DecodeDxt5(uvec4 block, uint row) {
  return DecodeColor(block.zw, row) | (DecodeDxt5A(block.xy, row) << 24u);
}

uvec4 DecodeDxn(uvec4 block, uint row) {
  return DecodeDxt5A(block.xy, row) | (DecodeDxt5A(block.zw, row) << 8u);
}

// What the compute passes of CMAA 2 share.

layout(set = 0, binding = 0, std140) uniform CmaaConstants {
  ivec2 c_size;
  uint c_candidates_max, c_items_max, c_locations_max;
  float c_threshold;
};

layout(set = 0, binding = 1, std430) buffer CmaaControl { uint g_control[]; };
const int kPassElements = 3;  // Of the indirect pass that is about to run.
const int kCandidateCount = 4;
const int kLocationCount = 8;
const int kItemCount = 12;

const float kLocalContrast = 0.10;
const float kSimpleShapeBlur = 0.10;
const int kLongestLine = 86;

// The bits of a pixel's edge mask. The edges image holds two masks a texel, the even pixel's low.
const uint kRight = 1u, kBottom = 2u, kLeft = 4u, kTop = 8u;

// Each 2x2 quad has a list of the colours blended for its pixels. A link holds the pixel's place in
// the quad in bits 30 and 31, and the index of the item, which is three words: the next link, and
// the colour as half floats.
const uint kNoLink = 0xFFFFFFFFu;
const uint kLinkComplex = 1u << 26u;
const uint kLinkIndex = kLinkComplex - 1u;

uint PackPixel(ivec2 p) { return (uint(p.x) << 18u) | uint(p.y); }
ivec2 UnpackPixel(uint word) { return ivec2(word >> 18u, word & 0x3FFFu); }

bool Within(ivec2 p, ivec2 size) { return all(lessThan(uvec2(p), uvec2(size))); }

/*
 * Converts between 32-bit floats and the guest's gamma curve and small float formats. Each
 * direction of the curve is a table of four straight pieces, evaluated with truncation to match
 * whole steps. The small floats are converted by moving and rebiasing bits, with denormals handled
 * apart.
 */
#include "qor/graphics/guest/float_formats.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "qor/base/bits.h"

namespace qor::graphics::xenos {
namespace {

constexpr uint32_t kFloatMantissaBits = 23;
constexpr uint32_t kFloatBias = 127;

// A straight piece of the gamma curve, which applies from `start` up.
struct Segment {
  float start;
  float scale;
  float offset;
};

// Both tables must run from the highest start down to 0, because the search takes the first piece
// that fits.
constexpr Segment kToLinear[] = {
    {192.0f / 255.0f, 8.0f / 1024.0f, -1024.0f},
    {96.0f / 255.0f, 4.0f / 1024.0f, -256.0f},
    {64.0f / 255.0f, 2.0f / 1024.0f, -64.0f},
    {0.0f, 1.0f / 1024.0f, 0.0f},
};

constexpr Segment kToGamma[] = {
    {512.0f / 1023.0f, 1023.0f / 8.0f, 128.0f / 255.0f},
    {128.0f / 1023.0f, 1023.0f / 4.0f, 64.0f / 255.0f},
    {64.0f / 1023.0f, 1023.0f / 2.0f, 32.0f / 255.0f},
    {0.0f, 1023.0f, 0.0f},
};

// NaN becomes 0.
float Saturate(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

// The argument must have been saturated: a negative number or NaN would match no piece, and the
// end of the array would be dereferenced.
const Segment& FindSegment(const Segment (&curve)[4], float saturated) {
  return *std::ranges::find_if(curve, [&](const Segment& s) { return saturated >= s.start; });
}

float SmallFloatTo32(uint32_t value, uint32_t mantissa_bits, uint32_t exponent_bits,
                     uint32_t bias) {
  const uint32_t mantissa_mask = (1u << mantissa_bits) - 1;
  uint32_t mantissa = value & mantissa_mask;
  const uint32_t exponent = (value >> mantissa_bits) & ((1u << exponent_bits) - 1);
  uint32_t float_exponent = exponent + kFloatBias - bias;
  if (exponent == 0) {
    // Zero has no leading one to move up, so it leaves early.
    if (mantissa == 0) return 0.0f;
    // The leading one of a denormal moves up to become the implicit bit.
    const uint32_t shift = lzcnt(mantissa) - (31 - mantissa_bits);
    mantissa = (mantissa << shift) & mantissa_mask;
    // For the 7e3 value 1, `shift` is 7, the mantissa becomes 0 and the exponent 124 - 6 = 118,
    // which is 2^-9.
    float_exponent -= shift - 1;
  }
  return std::bit_cast<float>((float_exponent << kFloatMantissaBits) |
                              (mantissa << (kFloatMantissaBits - mantissa_bits)));
}

}  // namespace

float PWLGammaToLinear(float gamma) {
  gamma = Saturate(gamma);
  const Segment& segment = FindSegment(kToLinear, gamma);
  const float linear = gamma * (255.0f * 1024.0f * segment.scale) + segment.offset;
  // For gamma 1 the line gives 2040 - 1024 = 1016; adding trunc(7.94) = 7 makes 1023, so the
  // result is exactly full scale.
  return (linear + std::trunc(linear * segment.scale)) * (1.0f / 1023.0f);
}

float LinearToPWLGamma(float linear) {
  linear = Saturate(linear);
  const Segment& segment = FindSegment(kToGamma, linear);
  return std::trunc(linear * segment.scale) * (1.0f / 255.0f) + segment.offset;
}

float Float7e3To32(uint32_t f10) {
  return SmallFloatTo32(f10, /*mantissa_bits=*/7, /*exponent_bits=*/3, /*bias=*/3);
}

float Float20e4To32(uint32_t f24) {
  return SmallFloatTo32(f24, /*mantissa_bits=*/20, /*exponent_bits=*/4, /*bias=*/15);
}

uint32_t Float32To20e4(float f32, bool round_to_nearest_even) {
  constexpr uint32_t kLargest = 0x3FFFFFF8;
  constexpr uint32_t kSmallestNormalExponent = kFloatBias - 14;
  constexpr uint32_t kImplicitBit = 1u << kFloatMantissaBits;
  // Written as a negation so that NaN is caught along with zero and negative numbers.
  if (!(f32 > 0.0f)) return 0;
  uint32_t bits = std::bit_cast<uint32_t>(f32);
  // Bit patterns of positive floats sort like their values, so this also catches infinity.
  if (bits >= kLargest) return 0xFFFFFF;
  const uint32_t exponent = bits >> kFloatMantissaBits;
  if (exponent >= kSmallestNormalExponent) {
    // Rebiases so that exponent 113 becomes 1; 1.0 ends up as 0xF00000.
    bits -= (kSmallestNormalExponent - 1) << kFloatMantissaBits;
  } else {
    const uint32_t significand = (bits & (kImplicitBit - 1)) | kImplicitBit;
    // A shift of 24 already clears the significand, and one of 32 or more would be undefined.
    bits = significand >> std::min(kSmallestNormalExponent - exponent, 24u);
  }
  // A tie has low bits of 4: adding 3 drops it when the kept bit is even, adding 4 carries when it
  // is odd.
  if (round_to_nearest_even) bits += 3 + ((bits >> 3) & 1);
  return bits >> 3;
}

}  // namespace qor::graphics::xenos

/*
 * Emits branch-free conversions between gamma and linear values. Both directions look up a scale
 * and an offset per component in a four-segment table and then evaluate that segment's line.
 */
#include "qor/graphics/spirv/gamma.h"

#include <array>

namespace qor::graphics::spirv {
namespace {

struct Segment {
  float start;
  float scale;
  float offset;
};

using Curve = std::array<Segment, 4>;

constexpr Curve kToLinear{{
    {0.0f, 1.0f / 1024.0f, 0.0f},
    {64.0f / 255.0f, 1.0f / 512.0f, -64.0f},
    {96.0f / 255.0f, 1.0f / 256.0f, -256.0f},
    {192.0f / 255.0f, 1.0f / 128.0f, -1024.0f},
}};

constexpr Curve kToGamma{{
    {0.0f, 1023.0f, 0.0f},
    {64.0f / 1023.0f, 1023.0f / 2.0f, 32.0f / 255.0f},
    {128.0f / 1023.0f, 1023.0f / 4.0f, 64.0f / 255.0f},
    {512.0f / 1023.0f, 1023.0f / 8.0f, 128.0f / 255.0f},
}};

// The scale and the offset of the segment that each component lies in.
std::array<Value, 2> FindSegment(const Curve& curve, Value value) {
  // All three comparisons are made for each component, and the nested selects use the ones that
  // matter: for 0.5 in kToLinear, in_upper_half is true and in_fourth false, which picks curve[2].
  const Value in_fourth = value >= curve[3].start;
  const Value in_second = value >= curve[1].start;
  const Value in_upper_half = value >= curve[2].start;
  const auto pick = [&](float Segment::*field) {
    const Value upper = Select(in_fourth, curve[3].*field, curve[2].*field);
    const Value lower = Select(in_second, curve[1].*field, curve[0].*field);
    return Select(in_upper_half, upper, lower);
  };
  return {pick(&Segment::scale), pick(&Segment::offset)};
}

}  // namespace

Value PWLGammaToLinear(Value value, bool is_clamped) {
  if (!is_clamped) value = Saturate(value);
  const auto [scale, offset] = FindSegment(kToLinear, value);
  // 1.0 lies in the last segment: 255 * 8 - 1024 = 1016, to which the next step adds Trunc(1016 /
  // 128) = 7.
  const Value linear = value * (255.0f * 1024.0f) * scale + offset;
  // Fills the low bits that the segment's step leaves empty, so that 1.0 reaches 1023.
  return (linear + Trunc(linear * scale)) * (1.0f / 1023.0f);
}

Value LinearToPWLGamma(Value value, bool is_clamped) {
  if (!is_clamped) value = Saturate(value);
  const auto [scale, offset] = FindSegment(kToGamma, value);
  // Truncation leaves whole 8-bit steps: 1.0 gives 127.875, cut to 127, and the offset of 128
  // makes it 255.
  return Trunc(value * scale) * (1.0f / 255.0f) + offset;
}

}  // namespace qor::graphics::spirv

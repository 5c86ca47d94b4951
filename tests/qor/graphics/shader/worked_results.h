// ALU and vertex fetch results worked out by hand, which hold for the interpreter and for
// translated shaders alike.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace test {

using Float4 = std::array<float, 4>;

// Also written as -kInf. As an expected value, IsFloat4 matches it with an infinity of the same
// sign and nothing else, so FLT_MAX in its place fails.
inline constexpr float kInf = std::numeric_limits<float>::infinity();
// As an expected value it stands for a NaN of any sign or bit pattern, because IsFloat4 looks for
// it before it compares signs.
inline constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The text runs with the inputs in r1, r2 and r3 and in c1, c2 and c3, and leaves its result in r0,
// which starts as zeros. Each float constant from c4 up holds its own number.
struct AluCase {
  // Instructions are separated by semicolons. A row may overwrite its own inputs, as the last
  // vector row does with r1, since they are loaded again for the next row.
  const char* text;
  // Components that the text doesn't write must keep the zeros r0 began with, so {3} for a dp3
  // into r0.x also checks that y, z and w were left alone.
  Float4 expected;
  // Goes into r1 and c1. Whatever a row leaves out of its inputs is zero, and some rows depend on
  // that: the setp_eq_push row lists no inputs and passes its test because 0 equals 0.
  Float4 a = {};
  // Goes into r2 and c2. The mad row reads it from c2 and its other operands from registers, so
  // one instruction draws on both banks.
  Float4 b = {};
  // Goes into r3 and c3. The dp2add row takes its y as the addend: 1 * 5 + 2 * 6 + 10 is 27.
  Float4 c = {};
};

// In the first row r2 becomes its absolute value, is swizzled to {4, 3, 2, inf} and negated, so w
// is inf - inf, a NaN. In products a zero factor gives +0, even against infinity or NaN. max picks
// a when a >= b and min picks a when a < b, otherwise b, which settles what NaN and signed zeros
// give. cube returns two face coordinates, twice the major axis and the face number: {1, 2, 3}
// gives {-2, 1, 6, 4}. The push compares take their result from x and p0 from w.
inline constexpr AluCase kVectorCases[] = {
    {"add r0, r1, -r_abs[2].wzyx", {-3, -1, kInf, kNan}, {1, 2, kInf, kInf}, {kInf, 2, -3, 4}},
    {"add_sat r0, r1, r2", {0, 0.5f, 1, 0}, {-1, 0.25f, 7, kNan}, {0, 0.25f, 0, 0}},
    {"mul r0, r1, r2", {0, 0, 0, 9}, {0, -2, kNan, 3}, {kInf, 0, -0.0f, 3}},
    {"mul r0.yzw, r1.xyzw, r1.xyxz", {0, 4, 0, kInf}, {0, -2, kInf, 3}},
    {"mad r0, r1, c2, r3", {1, 8, kNan, -1}, {0, 2, kNan, 1}, {kInf, 3, 2, -5}, {1, 2, 3, 4}},
    {"max r0, r1, r2", {2, 1, kNan, -0.0f}, {1, kNan, 1, -0.0f}, {2, 1, kNan, 0}},
    {"min r0, r1, r2", {1, 1, kNan, 0}, {1, kNan, 1, -0.0f}, {2, 1, kNan, 0}},
    {"max r0.xzw, r1, r1.xyww", {1, 0, 4, 4}, {1, 2, 3, 4}},
    {"seq r0, r1, r2", {1, 0, 0, 0}, {0, 2, 1, kNan}, {-0.0f, 1, 2, kNan}},
    {"sgt r0, r1, r2", {0, 1, 0, 0}, {0, 2, 1, kNan}, {-0.0f, 1, 2, kNan}},
    {"sge r0, r1, r2", {1, 1, 0, 0}, {0, 2, 1, kNan}, {-0.0f, 1, 2, kNan}},
    {"sne r0, r1, r2", {0, 1, 1, 1}, {0, 2, 1, kNan}, {-0.0f, 1, 2, kNan}},
    {"frc r0, r1", {0.25f, 0.75f, 0, 0.5f}, {1.25f, -1.25f, 3, 0.5f}},
    {"trunc r0, r1", {1, -1, 3, kInf}, {1.75f, -1.75f, 3, kInf}},
    {"floor r0, r1", {1, -2, 3, -kInf}, {1.75f, -1.25f, 3, -kInf}},
    {"cndeq r0, r1, r2, r3", {1, 6, 7, 8}, {0, 1, -1, kNan}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {"cndge r0, r1, r2, r3", {1, 2, 7, 8}, {0, 1, -1, kNan}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {"cndgt r0, r1, r2, r3", {5, 2, 7, 8}, {0, 1, -1, kNan}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {"dp4 r0.yw, r1, r2", {0, 70, 0, 70}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {"dp3 r0.x, r1, r2", {3}, {0, 1, 2, kNan}, {kInf, 1, 1, 1}},
    {"dp2add r0.x, r1, r2, r3.y", {27}, {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 10}},
    {"cube r0, r1.zzxy, r1.yxzz", {-2, 1, 6, 4}, {1, 2, 3}},
    {"cube r0, r1.zzxy, r1.yxzz", {-2, -1, -6, 5}, {1, 2, -3}},
    {"cube r0, r1.zzxy, r1.yxzz", {2, 1, 6, 2}, {1, 3, 2}},
    {"cube r0, r1.zzxy, r1.yxzz", {-2, 1, -6, 3}, {1, -3, 2}},
    {"cube r0, r1.zzxy, r1.yxzz", {-1, -2, 6, 0}, {3, 1, 2}},
    {"cube r0, r1.zzxy, r1.yxzz", {-1, 2, -6, 1}, {-3, 1, 2}},
    {"cube r0.xw, r1.zzxy, r1.yxzz", {-2, 0, 0, 3}, {3, -3, 2}},
    {"max4 r0.x, -r1.xyyw", {-2}, {5, 2, -9, 3}},
    {"dst r0, r1, r2", {1, 8, 3, 5}, {9, 2, 3, 9}, {9, 4, 9, 5}},
    {"dst r0.yw, r1, r2", {0, 0, 0, 5}, {9, 0, 3, 9}, {9, kInf, 9, 5}},
    {"maxa r0.x, r1, r2; mov r0.y, c[4+a0]", {2, 7}, {1, 0, 0, 2.5f}, {2}},
    {"maxa r0._, r1, r1; mov r0.x, c[9+a0]", {6}, {0, 0, 0, -2.6f}},
    {"maxa r0._, r1, r1; mov r0.x, c[0+a0]", {255}, {0, 0, 0, 1000}},
    {"maxa r0._, r1, r1; + movs r0.x, c[5+a0].x", {7}, {0, 0, 0, 2}},
    {"setp_eq_push r0.x, r1, r2; (p0) mov r0.y, c9", {0, 9}},
    {"setp_ne_push r0.x, r1, r2; (p0) mov r0.y, c9", {1, 9}, {}, {0, 0, 0, 5}},
    {"setp_gt_push r0.x, r1, r2; (p0) mov r0.y, c9", {3, 9}, {2}, {5, 0, 0, 5}},
    {"setp_gt_push r0.x, r1, r2; (p0) mov r0.y, c9", {0, 0}, {}, {5}},
    {"setp_ge_push r0._, r1, r2; (!p0) mov r0.y, c9", {0, 9}, {0, 0, 0, 1}},
    // Both halves read their operands before either writes.
    {"mov r1.x, r1.y; + movs r1.y, r1.x; mov r0, r1", {2, 1}, {1, 2}},
};

// A scalar result is also kept for the _prev operations, even when the mask is empty: from 2 and
// 3, movs, adds_prev, subs_prev and muls_prev go 2, 5, -3, -9. Saturation changes the written
// value but not the kept one, so movs_sat of 4 writes 1 and retain_prev still gives 4. rcpc clamps
// an infinite result to FLT_MAX and rcpf turns it into a zero, both keeping the sign. maxas rounds
// 1.5 to address 2, while maxasf floors it to 1. The setp operations write 0 when they set p0.
inline constexpr AluCase kScalarCases[] = {
    {"adds r0.x, r1.xy; subs r0.y, r1.xy; muls r0.z, r1.xy; muls r0.w, r1.zw",
     {5, -1, 6, 0},
     {2, 3, 0, kInf}},
    {"movs r0._, r1.x; adds_prev r0.x, r1.y; subs_prev r0.y, r1.x; muls_prev r0.z, r1.y;"
     "retain_prev r0.w",
     {5, -3, -9, -9},
     {2, 3}},
    {"movs r0._, r1.x; muls_prev r0.x, r1.y", {0}, {kInf, 0}},
    {"movs_sat r0.x, r1.x; add r0.y, r1.x, r1.x; retain_prev r0.z", {1, 8, 4}, {4}},
    {"movs r0._, r1.x; muls_prev2 r0.x, r1.yz; muls_prev2 r0.y, r1.yw; muls_prev2 r0.z, r1.yz",
     {8, -FLT_MAX, -FLT_MAX},
     {4, 2, 1, 0}},
    {"movs r0._, r1.x; muls_prev2 r0.x, r1.yz; movs r0._, r1.y; muls_prev2 r0.y, r1.yx;"
     "movs r0._, r1.y; muls_prev2 r0.z, r1.yw",
     {-FLT_MAX, -FLT_MAX, -FLT_MAX},
     {kInf, 2, 1, kNan}},
    {"maxs r0.x, r1.xy; mins r0.y, r1.xy; maxs r0.z, r1.zx; maxs r0.w, r1.xz",
     {3, 2, 2, kNan},
     {2, 3, kNan}},
    {"seqs r0.x, r1.x; sgts r0.y, r1.x; sges r0.z, r1.x; snes r0.w, r1.x", {1, 0, 1, 0}, {-0.0f}},
    {"seqs r0.x, r1.x; sgts r0.y, r1.x; sges r0.z, r1.x; snes r0.w, r1.x", {0, 1, 1, 1}, {2}},
    {"seqs r0.x, r1.x; sgts r0.y, r1.x; sges r0.z, r1.x; snes r0.w, r1.x", {0, 0, 0, 1}, {kNan}},
    {"frcs r0.x, r1.x; truncs r0.y, r1.x; floors r0.z, r1.x", {0.75f, -1, -2}, {-1.25f}},
    {"exp r0.x, r1.x; log r0.y, r1.x; logc r0.z, r1.x; sqrt r0.w, r1.x", {16, 2, 2, 2}, {4}},
    {"log r0.x, r1.x; logc r0.y, r1.x; logc r0.z, r1.y", {-kInf, -FLT_MAX, kInf}, {0, kInf}},
    {"rcp r0.x, r1.x; rcpc r0.y, r1.x; rcpf r0.z, r1.x", {0.25f, 0.25f, 0.25f}, {4}},
    {"rcp r0.x, r1.x; rcpc r0.y, r1.x; rcpf r0.z, r1.x", {kInf, FLT_MAX, 0}, {0}},
    {"rcp r0.x, r1.x; rcpc r0.y, r1.x; rcpf r0.z, r1.x", {-kInf, -FLT_MAX, -0.0f}, {-0.0f}},
    {"rsq r0.x, r1.x; rsqc r0.y, r1.x; rsqf r0.z, r1.x", {0.5f, 0.5f, 0.5f}, {4}},
    {"rsq r0.x, r1.x; rsqc r0.y, r1.x; rsqf r0.z, r1.x", {kInf, FLT_MAX, 0}, {0}},
    {"sin r0.x, r1.x; cos r0.y, r1.x", {0.47942554f, 0.87758256f}, {0.5f}},
    {"maxas r0.x, r1.xy; mov r0.y, c[4+a0]; maxasf r0.z, r1.xz; mov r0.w, c[4+a0]",
     {7, 6, 1.5f, 5},
     {1.5f, 7}},
    {"mulsc r0.x, c1.y, r2.z; addsc r0.y, -c1.y, -r3.x; subsc r0.z, c1.y, r1.w; mulsc r0.w, c1.x, "
     "r2.w",
     {15, -10, -1, 0},
     {0, 3, 0, 4},
     {0, 0, 5, kInf},
     {7}},
    {"setp_eq r0.x, r1.x; (p0) mov r0.y, c9; setp_ne r0.z, r1.x; (p0) mov r0.w, c9", {0, 9, 1, 0}},
    {"setp_gt r0.x, r1.x; (p0) mov r0.y, c9; setp_ge r0.z, r1.x; (p0) mov r0.w, c9", {1, 0, 0, 9}},
    {"setp_inv r0.x, r1.x; setp_inv r0.y, r1.y; setp_inv r0.z, r1.z; (p0) mov r0.w, c9",
     {1, 5, 0, 9},
     {0, 5, 1}},
    {"setp_pop r0.x, r1.x; (p0) mov r0.y, c9; setp_pop r0.z, r1.y; (p0) mov r0.w, c9",
     {0, 9, 2, 0},
     {0.5f, 3}},
    {"setp_rstr r0.x, r1.x; (p0) mov r0.y, c9; (p0) setp_clr r0.z; (p0) mov r0.w, c9",
     {0, 9, FLT_MAX, 0},
     {-0.0f}},
    {"setp_rstr r0.x, r1.x; (p0) mov r0.y, c9", {3, 0}, {3}},
};

// The element's words are in host order. The options follow the fetch's operands.
struct VertexFormatCase {
  // DataFormat sets the field widths. Integer fields are normalized unless NumFormat=integer and
  // unsigned unless Signed=true, and the result is scaled by two to the power of ExpAdjust.
  const char* options;
  // Several rows put nonzero words after the element's end, such as the 1 after FMT_32's
  // 0xC0000000, so a fetch that reads too far shows in a component that should be zero.
  std::array<uint32_t, 4> words;
  // Components that the format lacks are expected as zero, like y, z and w for FMT_32.
  Float4 expected;
};

// Packed format names list the widths from the top bit down, while x sits in the lowest bits:
// FMT_10_11_11 gives x and y 11 bits each and z the top 10, so 0x80001FFE as signed integers is
// -2, 3, -512. Signed normalized fields divide by the largest positive code and clamp at -1, so
// byte 0x80 is -1 and not -128/127. With SignedRangeMode=1 an n-bit value v becomes (2v + 1) /
// (2^n - 1), which has no zero: byte 0 gives 1/255.
inline constexpr VertexFormatCase kVertexFormatCases[] = {
    {"DataFormat=FMT_8_8_8_8", {0x80FF0001}, {1 / 255.f, 0, 1, 128 / 255.f}},
    {"DataFormat=FMT_8_8_8_8, ExpAdjust=-1", {0xFF}, {0.5f}},
    {"DataFormat=FMT_8_8_8_8, Signed=true", {0x80FF7F01}, {1 / 127.f, 1, -1 / 127.f, -1}},
    {"DataFormat=FMT_8_8_8_8, Signed=true, SignedRangeMode=1",
     {0x80FF7F00},
     {1 / 255.f, 1, -1 / 255.f, -1}},
    {"DataFormat=FMT_2_10_10_10, NumFormat=integer", {0xBFF00801}, {1, 2, 1023, 2}},
    {"DataFormat=FMT_2_10_10_10, Signed=true", {0xBFF801FF}, {1, -1, -1 / 511.f, -1}},
    {"DataFormat=FMT_2_10_10_10, Signed=true, SignedRangeMode=1",
     {0xC00801FF},
     {1, -1, 1 / 1023.f, -1 / 3.f}},
    {"DataFormat=FMT_10_11_11", {0xFFC00FFF}, {1, 1 / 2047.f, 1}},
    {"DataFormat=FMT_10_11_11, Signed=true, NumFormat=integer", {0x80001FFE}, {-2, 3, -512}},
    {"DataFormat=FMT_11_11_10", {0xFFE007FF}, {1, 1 / 2047.f, 1}},
    {"DataFormat=FMT_11_11_10, Signed=true, NumFormat=integer", {0x80000FFE}, {-2, 3, -1024}},
    {"DataFormat=FMT_16_16, Signed=true", {0x80007FFF, 7}, {1, -1}},
    {"DataFormat=FMT_16_16_16_16, NumFormat=integer", {0x00020001, 0xFFFF0003}, {1, 2, 3, 65535}},
    {"DataFormat=FMT_16_16_FLOAT", {0xC1003C00, 0x3C00}, {1, -2.5f}},
    {"DataFormat=FMT_16_16_16_16_FLOAT", {0x40003C00, 0x7BFF3800}, {1, 2, 0.5f, 65504}},
    {"DataFormat=FMT_32", {0xC0000000, 1}, {0.75f}},
    {"DataFormat=FMT_32_32, Signed=true", {0xC0000000, 0x80000000, 1}, {-0.5f, -1}},
    {"DataFormat=FMT_32_32, Signed=true, SignedRangeMode=1",
     {0, 0xFFFFFFFF},
     {0x1p-32f, -0x1p-32f}},
    {"DataFormat=FMT_32_32_32_32, Signed=true, NumFormat=integer",
     {1, 0xFFFFFFFE, 3, 4},
     {1, -2, 3, 4}},
    {"DataFormat=FMT_32_32_32_32, NumFormat=integer", {1, 0x80000000, 3, 4}, {1, 0x1p31f, 3, 4}},
    {"DataFormat=FMT_32_FLOAT, ExpAdjust=3", {0x3F800000, 0x3F800000}, {8}},
    {"DataFormat=FMT_32_32_FLOAT", {0x3F800000, 0xC0000000, 0x3F800000}, {1, -2}},
    {"DataFormat=FMT_32_32_32_FLOAT", {0x3F800000, 0x40000000, 0x40400000, 0x40800000}, {1, 2, 3}},
    {"DataFormat=FMT_32_32_32_32_FLOAT",
     {0x3F800000, 0x40000000, 0x40400000, 0x40800000},
     {1, 2, 3, 4}},
    {"DataFormat=5", {1, 2, 3, 4}, {}},
};

// Equal within a few units of the last place; zeros must agree in sign, and NaN matches NaN.
MATCHER_P(IsFloat4, expected, testing::PrintToString(Float4(expected))) {
  // The lengths must agree too, so arg has to hold exactly four floats. Each pair is judged by NaN
  // first, then sign, then value.
  return std::ranges::equal(arg, Float4(expected), [](float actual, float wanted) {
    // This has to come first, since a NaN equals nothing and its sign has no meaning here. A NaN
    // where a number is wanted gets past this line and fails the tests below.
    if (std::isnan(wanted)) return std::isnan(actual);
    // 0.0f == -0.0f is true, so without this test the max and min rows couldn't tell which of the
    // two zeros was picked.
    if (std::signbit(actual) != std::signbit(wanted)) return false;
    // Infinities can match by equality alone. Without the isfinite test, a wanted infinity would
    // make the tolerance infinite and let finite numbers of its sign pass. A wanted zero leaves no
    // tolerance at all.
    return actual == wanted ||
           (std::isfinite(wanted) && std::abs(actual - wanted) <= 1e-6f * std::abs(wanted));
  });
}

}  // namespace test

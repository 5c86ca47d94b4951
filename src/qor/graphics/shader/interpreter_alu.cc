// The interpreter's operands and its vector and scalar operations, with the guest's arithmetic
// rules.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numeric>

#include "qor/base/bits.h"
#include "qor/graphics/shader/interpreter.h"

namespace qor::graphics {
namespace {

using Float4 = ShaderInterpreter::Float4;
using ucode::ScalarOpcode;
using ucode::VectorOpcode;

// The values 0 to 3 index a Float4 directly and match the bit positions in write masks.
enum Component { kX, kY, kZ, kW };

// Zero times anything is zero, even times infinity or NaN. Masked, so that it vectorises.
float Multiply(float a, float b) {
  // Negative zero also equals 0.0f, so it clears the product as well, and the result is positive
  // zero: -2 times 0 gives +0. NaN differs from zero, so NaN times 2 stays NaN.
  const uint32_t kept_bits = (a != 0.0f ? ~0u : 0) & (b != 0.0f ? ~0u : 0);
  return std::bit_cast<float>(std::bit_cast<uint32_t>(a * b) & kept_bits);
}

// The operand order matters. A comparison with NaN is false, so b is returned: Max(NaN, 1) is 1,
// but Max(1, NaN) is NaN. Min follows the same rule.
float Max(float a, float b) { return a >= b ? a : b; }
float Min(float a, float b) { return a < b ? a : b; }
float Fraction(float a) { return a - std::floor(a); }
// NaN fails the comparison and becomes 0.
float Saturate(float a) { return a > 0.0f ? std::min(a, 1.0f) : 0.0f; }
// The sign is kept, so negative infinity becomes -FLT_MAX. NaN passes through unchanged.
float ClampInfinity(float a) { return std::isinf(a) ? std::copysign(FLT_MAX, a) : a; }
float FlushInfinity(float a) { return std::isinf(a) ? std::copysign(0.0f, a) : a; }

// The value of a0 for an operand; NaN counts as the lowest.
int32_t ToAddress(float value, float rounding) {
  // Clamping comes before the cast, because converting NaN or a value out of range to an integer
  // is undefined. A rounding of 0.5 gives the nearest integer, with halves going up: 2.5 becomes 3
  // and -2.5 becomes -2. A rounding of 0 gives the floor.
  return static_cast<int32_t>(std::floor(Min(Max(value, -256.0f), 255.0f) + rounding));
}

Float4 Splat(float value) { return {value, value, value, value}; }

// Applies the operation to matching components of all the vectors. A comparison returns a bool,
// which the assignment turns into 1.0 or 0.0; the set operations rely on that.
template <typename Operation, typename... Vectors>
Float4 Each(Operation operation, const Vectors&... vectors) {
  Float4 result;
  for (size_t i = 0; i < 4; ++i) result[i] = operation(vectors[i]...);
  return result;
}

// Tests each component of a against zero and takes b where the test holds, otherwise c. With NaN
// in a, the three comparisons used here fail, so c is taken.
template <typename Compare>
Float4 Choose(Compare compare, const Float4& a, const Float4& b, const Float4& c) {
  return Each([&](float test, float yes, float no) { return compare(test, 0.0f) ? yes : no; }, a, b,
              c);
}

// Each comparison yields 0 or 1, so the largest is 1 if at least one component passes. That value
// fills all four components.
template <typename Compare>
Float4 AnyComponent(Compare compare, const Float4& a, const Float4& b) {
  return Splat(std::ranges::max(Each(compare, a, b)));
}

// The predicate comes from the w components and the returned counter from the x components. A
// counter of 0 whose test passes stays 0; otherwise it grows by one, so 2 becomes 3. The scalar
// kSetpPop counts it down again.
template <typename Compare>
Float4 PushPredicate(Compare compare, const Float4& a, const Float4& b, bool& predicate) {
  predicate = a[kW] == 0.0f && compare(b[kW], 0.0f);
  return Splat(a[kX] == 0.0f && compare(b[kX], 0.0f) ? 0.0f : a[kX] + 1.0f);
}

// All four products are formed, but only the first count of them are added, so count must not
// exceed 4. Multiply keeps a zero times infinity from turning the sum into NaN.
float Dot(const Float4& a, const Float4& b, size_t count) {
  const Float4 products = Each(Multiply, a, b);
  return std::accumulate(products.begin(), products.begin() + count, 0.0f);
}

// Gives (t, s, twice the major axis, face) for a direction that arrives as (z, z, x, y).
Float4 Cube(const Float4& operand) {
  const float x = operand[kZ], y = operand[kW], z = operand[kX];
  // On a tie z wins over both others, and below y wins over x. For x = 1, y = 2, z = -4 the result
  // is (-2, -1, -8, 5).
  if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) {
    return {-y, z < 0.0f ? -x : x, 2.0f * z, z < 0.0f ? 5.0f : 4.0f};
  }
  if (std::abs(y) < std::abs(x)) return {-y, x < 0.0f ? z : -z, 2.0f * x, x < 0.0f ? 1.0f : 0.0f};
  return {y < 0.0f ? -z : z, x, 2.0f * y, y < 0.0f ? 3.0f : 2.0f};
}

// The result -FLT_MAX acts as a marker: once it is the previous scalar, another such operation
// returns it again. It also results when previous or b is not finite, or when b is not positive; a
// is not tested.
float MultiplyPrevious2(float a, float b, float previous) {
  if (previous == -FLT_MAX || !std::isfinite(previous) || !std::isfinite(b) || b <= 0.0f) {
    return -FLT_MAX;
  }
  return Multiply(a, previous);
}

// Components outside the mask keep their old value. A mask of 5 writes x and z.
void WriteMasked(Float4& destination, const Float4& value, uint32_t mask) {
  for (uint32_t i : SetBits(mask)) destination[i] = value[i];
}

}  // namespace

// Flattened, so that the vectors stay in registers from step to step.
[[gnu::flatten]] void ShaderInterpreter::ExecuteAluInstruction(const ucode::AluInstruction& alu) {
  Float4 vector{};
  // Some vector operations also change the predicate or the address register, so an empty mask
  // alone does not let one be skipped. A skipped operation leaves the vector at zero.
  if (alu.vector_value_mask() || ucode::GetOpcodeInfo(alu.vector_opcode).flags) {
    vector = ExecuteVectorOperation(alu);
    if (alu.is_vector_clamped) vector = Each(Saturate, vector);
  }
  // The scalar operation runs before the vector result is stored, so both read the temporaries as
  // they were before this instruction. It also runs second, so its predicate stands if both set
  // one.
  if (alu.scalar_opcode != ScalarOpcode::kRetainPrev) ExecuteScalarOperation(alu);
  // Only the written copy is clamped. If the operation gives 3, a clamped write stores 1, while a
  // following kAddsPrev still adds 3.
  const float scalar = state_.previous_scalar;
  WriteAluResults(alu, vector, alu.is_scalar_clamped ? Saturate(scalar) : scalar);
}

Float4 ShaderInterpreter::ReadSource(ucode::AluSource source) const {
  constexpr uint32_t kSignBit = 0x80000000, kExponentBits = 0x7F800000;
  const Float4 stored =
      source.is_register
          ? temporaries_[GetTemporaryIndex(source.index, source.is_relative)]
          : GetFloatConstant(source.index, source.is_relative, source.is_a0_relative);
  // The absolute value is taken before the negation, so a source with both gives -|x|: 3 and -3
  // both become -3. Working on bits applies this to zeros and NaN as well.
  const uint32_t kept_bits = source.is_absolute_value ? ~kSignBit : ~0u;
  const uint32_t flipped_bits = source.is_negated ? kSignBit : 0;
  const auto modify = [&](float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    // A denormal is a zero of the same sign.
    bits &= bits & kExponentBits ? ~0u : kSignBit;
    return std::bit_cast<float>((bits & kept_bits) ^ flipped_bits);
  };
  // A swizzle of zero leaves the components in place, so the shuffle can be skipped.
  if (!source.swizzle) return Each(modify, stored);
  return Each(modify, Float4{stored[source.component(kX)], stored[source.component(kY)],
                             stored[source.component(kZ)], stored[source.component(kW)]});
}

Float4 ShaderInterpreter::ExecuteVectorOperation(const ucode::AluInstruction& alu) {
  // Only the operands that the opcode uses are read; the others stay zero.
  const uint32_t operand_count = ucode::GetOpcodeInfo(alu.vector_opcode).operand_count();
  const Float4 a = operand_count >= 1 ? ReadSource(alu.source(1)) : Float4{};
  const Float4 b = operand_count >= 2 ? ReadSource(alu.source(2)) : Float4{};
  const Float4 c = operand_count >= 3 ? ReadSource(alu.source(3)) : Float4{};
  switch (alu.vector_opcode) {
    case VectorOpcode::kAdd:
      return Each(std::plus(), a, b);
    case VectorOpcode::kMul:
      return Each(Multiply, a, b);
    case VectorOpcode::kMax:
      return Each(Max, a, b);
    case VectorOpcode::kMin:
      return Each(Min, a, b);
    case VectorOpcode::kSeq:
      // In this and the other comparisons NaN gives 0, except in not-equal, where it gives 1.
      return Each(std::equal_to(), a, b);
    case VectorOpcode::kSgt:
      return Each(std::greater(), a, b);
    case VectorOpcode::kSge:
      return Each(std::greater_equal(), a, b);
    case VectorOpcode::kSne:
      return Each(std::not_equal_to(), a, b);
    case VectorOpcode::kFrc:
      return Each(Fraction, a);
    case VectorOpcode::kTrunc:
      return Each(truncf, a);
    case VectorOpcode::kFloor:
      return Each(floorf, a);
    case VectorOpcode::kMad:
      // The product goes through Multiply first, so zero times infinity plus c gives c instead of
      // NaN.
      return Each(std::plus(), Each(Multiply, a, b), c);
    case VectorOpcode::kCndEq:
      return Choose(std::equal_to(), a, b, c);
    case VectorOpcode::kCndGe:
      return Choose(std::greater_equal(), a, b, c);
    case VectorOpcode::kCndGt:
      return Choose(std::greater(), a, b, c);
    case VectorOpcode::kDp4:
      return Splat(Dot(a, b, 4));
    case VectorOpcode::kDp3:
      return Splat(Dot(a, b, 3));
    case VectorOpcode::kDp2Add:
      return Splat(Dot(a, b, 2) + c[kX]);
    case VectorOpcode::kCube:
      return Cube(a);
    case VectorOpcode::kMax4:
      // Nested from x to w, so NaN in x is dropped in favour of y, while NaN in w becomes the
      // result.
      return Splat(Max(Max(Max(a[kX], a[kY]), a[kZ]), a[kW]));
    case VectorOpcode::kSetpEqPush:
      // The predicate is passed by reference and changes here, even if no component of the result
      // is written.
      return PushPredicate(std::equal_to(), a, b, state_.predicate);
    case VectorOpcode::kSetpNePush:
      return PushPredicate(std::not_equal_to(), a, b, state_.predicate);
    case VectorOpcode::kSetpGtPush:
      return PushPredicate(std::greater(), a, b, state_.predicate);
    case VectorOpcode::kSetpGePush:
      return PushPredicate(std::greater_equal(), a, b, state_.predicate);
    case VectorOpcode::kKillEq:
      return AnyComponent(std::equal_to(), a, b);
    case VectorOpcode::kKillGt:
      return AnyComponent(std::greater(), a, b);
    case VectorOpcode::kKillGe:
      return AnyComponent(std::greater_equal(), a, b);
    case VectorOpcode::kKillNe:
      return AnyComponent(std::not_equal_to(), a, b);
    case VectorOpcode::kDst:
      return {1.0f, Multiply(a[kY], b[kY]), a[kZ], b[kW]};
    case VectorOpcode::kMaxA:
      // Besides the maximum, a.w sets the address register, rounded to the nearest integer.
      // Relative constants read it in GetFloatConstant.
      state_.address_register = ToAddress(a[kW], 0.5f);
      return Each(Max, a, b);
  }
  // An opcode without a case gives a zero vector.
  return {};
}

void ShaderInterpreter::ExecuteScalarOperation(const ucode::AluInstruction& alu) {
  float a = 0.0f, b = 0.0f;
  const uint32_t operand_count = ucode::GetOpcodeInfo(alu.scalar_opcode).operand_count;
  // A single operand supplies both inputs, a from its w and b from its x, after the swizzle. With
  // two operands, a is the w of the constant and b the x of the register. With none, both stay
  // zero.
  if (operand_count == 1) {
    const Float4 operand = ReadSource(alu.source(3));
    a = operand[kW];
    b = operand[kX];
  } else if (operand_count == 2) {
    a = ReadSource(alu.scalar_constant_source())[kW];
    b = ReadSource(alu.scalar_register_source())[kX];
  }
  // Stored only after ComputeScalar returns, because the operations on the previous scalar still
  // need the old value.
  state_.previous_scalar = ComputeScalar(alu.scalar_opcode, a, b);
}

// Returns the result without storing it, but may change the predicate and the address register on
// the way.
float ShaderInterpreter::ComputeScalar(ScalarOpcode opcode, float a, float b) {
  const float previous = state_.previous_scalar;
  // Every setp operation gives 0 when it sets the predicate.
  const auto set_predicate = [this](bool value, float result_when_clear) {
    state_.predicate = value;
    return value ? 0.0f : result_when_clear;
  };
  switch (opcode) {
    case ScalarOpcode::kAdds:
    case ScalarOpcode::kAddsc0:
    case ScalarOpcode::kAddsc1:
      return a + b;
    case ScalarOpcode::kAddsPrev:
      return a + previous;
    case ScalarOpcode::kMuls:
    case ScalarOpcode::kMulsc0:
    case ScalarOpcode::kMulsc1:
      return Multiply(a, b);
    case ScalarOpcode::kMulsPrev:
      return Multiply(a, previous);
    case ScalarOpcode::kMulsPrev2:
      return MultiplyPrevious2(a, b, previous);
    case ScalarOpcode::kSubs:
    case ScalarOpcode::kSubsc0:
    case ScalarOpcode::kSubsc1:
      return a - b;
    case ScalarOpcode::kSubsPrev:
      return a - previous;
    case ScalarOpcode::kMaxs:
      return Max(a, b);
    case ScalarOpcode::kMins:
      // Written out instead of calling Min, because NaN in either input gives a here and b there.
      return b <= a ? b : a;
    case ScalarOpcode::kMaxAs:
    case ScalarOpcode::kMaxAsf:
      // kMaxAs rounds to the nearest integer and kMaxAsf rounds down: 2.75 gives 3 or 2.
      state_.address_register = ToAddress(a, opcode == ScalarOpcode::kMaxAs ? 0.5f : 0.0f);
      // Unlike Max, this returns a when either input is NaN.
      return a < b ? b : a;
    case ScalarOpcode::kSeqs:
    case ScalarOpcode::kKillsEq:
      return a == 0.0f;
    case ScalarOpcode::kSgts:
    case ScalarOpcode::kKillsGt:
      return a > 0.0f;
    case ScalarOpcode::kSges:
    case ScalarOpcode::kKillsGe:
      return a >= 0.0f;
    case ScalarOpcode::kSnes:
    case ScalarOpcode::kKillsNe:
      return a != 0.0f;
    case ScalarOpcode::kKillsOne:
      return a == 1.0f;
    case ScalarOpcode::kFrcs:
      return Fraction(a);
    case ScalarOpcode::kTruncs:
      return std::trunc(a);
    case ScalarOpcode::kFloors:
      return std::floor(a);
    case ScalarOpcode::kExp:
      return std::exp2(a);
    case ScalarOpcode::kLogc:
      // The logarithm of 0 is negative infinity, which is raised to -FLT_MAX. The argument order
      // lets NaN through, since std::max returns its first argument when the comparison fails.
      return std::max(std::log2(a), -FLT_MAX);
    case ScalarOpcode::kLog:
      return std::log2(a);
    case ScalarOpcode::kRcpc:
      // The three reciprocals differ only for an infinite result. For a = 0 this one gives
      // FLT_MAX, kRcpf gives 0 and kRcp gives infinity.
      return ClampInfinity(1.0f / a);
    case ScalarOpcode::kRcpf:
      return FlushInfinity(1.0f / a);
    case ScalarOpcode::kRcp:
      return 1.0f / a;
    case ScalarOpcode::kRsqc:
      // A negative input gives NaN, which the infinity helpers leave alone.
      return ClampInfinity(1.0f / std::sqrt(a));
    case ScalarOpcode::kRsqf:
      return FlushInfinity(1.0f / std::sqrt(a));
    case ScalarOpcode::kRsq:
      return 1.0f / std::sqrt(a);
    case ScalarOpcode::kSqrt:
      return std::sqrt(a);
    case ScalarOpcode::kSin:
      return std::sin(a);
    case ScalarOpcode::kCos:
      return std::cos(a);
    case ScalarOpcode::kSetpEq:
      return set_predicate(a == 0.0f, 1.0f);
    case ScalarOpcode::kSetpNe:
      return set_predicate(a != 0.0f, 1.0f);
    case ScalarOpcode::kSetpGt:
      // NaN clears the predicate yet returns 0, because both comparisons fail.
      return set_predicate(a > 0.0f, a <= 0.0f);
    case ScalarOpcode::kSetpGe:
      // The negated test means that NaN sets the predicate, which a plain a >= 0 would not do.
      return set_predicate(!(a < 0.0f), 1.0f);
    case ScalarOpcode::kSetpInv:
      // Swaps 0 and 1 and leaves other counters as they are, so 3 stays 3 with the predicate
      // clear.
      return set_predicate(a == 1.0f, a == 0.0f ? 1.0f : a);
    case ScalarOpcode::kSetpPop:
      // Takes one level off the counter: 3 becomes 2 with the predicate clear, and 1 becomes 0
      // with it set. The result does not go below 0.
      return set_predicate(a - 1.0f <= 0.0f, Max(a - 1.0f, 0.0f));
    case ScalarOpcode::kSetpClr:
      // FLT_MAX minus 1 rounds back to FLT_MAX, so later pops of this counter do not bring it to
      // zero.
      return set_predicate(false, FLT_MAX);
    case ScalarOpcode::kSetpRstr:
      // Rebuilds the predicate from a saved counter: 0 sets it, and another value clears it and is
      // returned unchanged.
      return set_predicate(a == 0.0f, a);
    case ScalarOpcode::kRetainPrev:
      break;
  }
  return previous;
}

void ShaderInterpreter::WriteAluResults(const ucode::AluInstruction& alu, const Float4& vector,
                                        float scalar) {
  if (!alu.is_export) {
    // The vector is written first, so where both name the same register and component the scalar
    // stays.
    WriteMasked(temporaries_[GetTemporaryIndex(alu.vector_dest, alu.is_vector_dest_relative)],
                vector, alu.vector_write_mask);
    WriteMasked(temporaries_[GetTemporaryIndex(alu.scalar_dest, alu.is_scalar_dest_relative)],
                Splat(scalar), alu.scalar_write_mask);
    return;
  }
  // Without a sink the values are dropped, but the predicate, address register and previous scalar
  // have already been updated.
  if (!export_sink_) return;
  // Starting from zeros means that the constant-zero components need no write of their own, only
  // their bits in the mask passed to the sink.
  Float4 values{};
  WriteMasked(values, vector, alu.vector_value_mask());
  WriteMasked(values, Splat(scalar), alu.scalar_value_mask());
  WriteMasked(values, Splat(1.0f), alu.constant_one_mask());
  export_sink_->Export(static_cast<ucode::ExportRegister>(alu.vector_dest), values.data(),
                       alu.vector_write_mask | alu.scalar_write_mask | alu.constant_zero_mask());
}

Float4 ShaderInterpreter::GetFloatConstant(uint32_t index, bool is_relative,
                                           bool is_a0_relative) const {
  // A negative sum wraps to an index past every window.
  if (is_relative) index += is_a0_relative ? state_.address_register : GetLoopIndex();
  // The two stages' windows have one layout.
  const auto window = register_file_.Get<reg::SQ_VS_CONST>(
      shader_type_ == xenos::ShaderType::kVertex ? regno::SQ_VS_CONST : regno::SQ_PS_CONST);
  // The size is the last valid index, not a count, hence the strict comparison. It must be tested
  // before the sum: constant 1 with an offset of -3 wraps to 0xFFFFFFFE, and adding a base of 256
  // would wrap again to a valid 254.
  if (index > window.size || window.base + index >= xenos::kFloatConstantCount) return {};
  return register_file_.GetFloatConstant(window.base + index);
}

int32_t ShaderInterpreter::GetLoopIndex() const {
  // Outside a loop the offset is 0, so a loop-relative operand reads its plain index.
  if (!state_.loop_depth) return 0;
  const Loop& loop = state_.loop_stack[state_.loop_depth - 1];
  // Only the innermost open loop counts. A start of 4 and a step of 2 give 10 in the pass with
  // iteration 3.
  const int32_t index =
      loop.constant.start + loop.constant.step * static_cast<int32_t>(loop.iteration);
  return std::clamp(index, -256, 256);
}

uint32_t ShaderInterpreter::GetTemporaryIndex(uint32_t index, bool is_relative) const {
  if (is_relative) index += GetLoopIndex();
  // The sum is unsigned, so a negative offset wraps instead of giving a negative remainder, and
  // the result stays within temporaries_.
  return index % ucode::kTemporaryRegisterCount;
}

}  // namespace qor::graphics

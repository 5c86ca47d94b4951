// The scalar half of an ALU instruction.
#include <array>
#include <cfloat>
#include <limits>

#include "qor/graphics/spirv/alu/arithmetic.h"
#include "qor/graphics/spirv/alu/operations.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/operands.h"

namespace qor::graphics::spirv {
namespace {

using ucode::ScalarOpcode;

// Cases for opcodes that clamp or flush their result compare against this, so the test is an exact
// match with either infinity and not a range check.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The comparison of each opcode that compares, OpNop for the others. Only not-equal holds for a
// NaN.
constexpr spv::Op kEq = spv::OpFOrdEqual, kNe = spv::OpFUnordNotEqual, kGt = spv::OpFOrdGreaterThan,
                  kGe = spv::OpFOrdGreaterThanEqual, kLt = spv::OpFOrdLessThan, kNone = spv::OpNop;
// Indexed by the opcode's numeric value, so the entries must keep the enum's order. Entries 5 and
// 6 hold the tests by which maxs and mins choose an operand.
constexpr std::array<spv::Op, 51> kOps{
    kNone, kNone, kNone, kNone, kNone, kGe,   kLt,   kEq,   kGt,   kGe,    // adds to sges
    kNe,   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,  // snes to rcp
    kNone, kNone, kNone, kGe,   kGe,   kNone, kNone, kEq,   kNe,   kGt,    // rsqc to setp_gt
    kGe,   kNone, kNone, kNone, kNone, kEq,   kGt,   kGe,   kNe,   kEq,    // setp_ge to kills_one
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,  // sqrt to cos
    kNone,                                                                 // retain_prev
};

// The constructor calls this before Emit can reject an unknown opcode, so a code past the table
// gives OpNop and not a read out of bounds.
spv::Op GetComparison(ScalarOpcode opcode) {
  const auto index = static_cast<size_t>(opcode);
  return index < kOps.size() ? kOps[index] : spv::OpNop;
}

// Equality treats the two zeros alike, so replacing 0.0 also replaces -0.0.
Value Replace(Value value, float special, float replacement) {
  return Select(value == special, replacement, value);
}

// Keeps the sign: an infinite reciprocal becomes FLT_MAX or -FLT_MAX. A NaN equals neither
// infinity and passes through.
Value ClampInfinities(Value value) {
  return Replace(Replace(value, -kInfinity, -FLT_MAX), kInfinity, FLT_MAX);
}

// The negative zero is chosen as bits, because a driver may treat a float -0.0 as +0.0.
Value FlushInfinities(Value value) {
  // Each infinity becomes the zero of its own sign. The positive one is done here as a float, the
  // negative one below as the bare sign bit.
  const Value flushed = Replace(value, kInfinity, 0.0f);
  return AsFloat(Select(flushed == -kInfinity, 0x80000000u, AsUint(flushed)));
}

// An infinity exceeds FLT_MAX and a NaN is not less than or equal to anything, so one comparison
// rejects both.
Value IsFinite(Value value) { return Abs(value) <= FLT_MAX; }

// `x` and `y` are the two components of the single operand, or the constant and the register.
class ScalarOperation {
 public:
  ScalarOperation(Context& ctx, const ParsedAluInstruction& instruction)
      : ctx_(ctx), opcode_(instruction.scalar_opcode), comparison_(GetComparison(opcode_)) {
    // x_ and y_ stay empty here, which suits only opcodes whose case in Emit never reads them,
    // such as setp_clr and retain_prev.
    if (instruction.scalar_operand_count == 0) return;
    first_ = LoadedOperand(ctx, instruction.scalar_operands[0]);
    if (instruction.scalar_operand_count == 1) {
      const auto [x, y] = GetOperandScalarXY(first_.storage(), first_.operand());
      x_ = x;
      y_ = y;
    } else {
      // With two operands, each gives just its first component after the swizzle.
      x_ = first_.Get(0b0001);
      y_ = LoadedOperand(ctx, instruction.scalar_operands[1]).Get(0b0001);
    }
  }

  // An empty result means that there is no new value, as for retain_prev. Changes to the
  // predicate, the address register and the kill state are emitted on the way to the result.
  Value Emit(uint8_t pending_eM) {
    using enum ScalarOpcode;
    switch (opcode_) {
      case kAdds:
      case kAddsc0:
      case kAddsc1:
        return x_ + y_;
      case kSubs:
      case kSubsc0:
      case kSubsc1:
        return x_ - y_;
      case kMuls:
      case kMulsc0:
      case kMulsc1:
        return MultiplyXBy(y_);
      case kAddsPrev:
        return x_ + Previous();
      case kSubsPrev:
        return x_ - Previous();
      case kMulsPrev:
        return MultiplyXBy(Previous());
      case kMulsPrev2:
        return MultiplyByValidPrevious();
      case kMaxAs:
      case kMaxAsf:
        // The store rounds down, so adding 0.5 makes maxas round to nearest: 2.6 becomes 3.1 and
        // then 3, where maxasf gives 2. The case then falls through, because both opcodes also
        // return the maximum.
        StoreAddressRegister(ctx_, opcode_ == kMaxAs ? x_ + 0.5f : x_);
        [[fallthrough]];
      case kMaxs:
      case kMins:
        // On a tie maxs gives x and mins gives y, which shows only for zeros of opposite sign.
        return SelectByComparison(comparison_, x_, y_);
      case kSeqs:
      case kSgts:
      case kSges:
      case kSnes:
        return Select(CompareWithZero(), 1.0f, 0.0f);
      case kFrcs:
        return Fract(x_);
      case kTruncs:
        return Trunc(x_);
      case kFloors:
        return Floor(x_);
      case kExp:
        return Apply(GLSLstd450Exp2);
      case kLog:
        return Apply(GLSLstd450Log2);
      case kLogc:
        // Only the logarithm of zero is replaced; a positive infinity stays.
        return Replace(Apply(GLSLstd450Log2), -kInfinity, -FLT_MAX);
      case kRcp:
        return 1.0f / x_;
      case kRcpc:
        return ClampInfinities(1.0f / x_);
      case kRcpf:
        return FlushInfinities(1.0f / x_);
      case kRsq:
        return Apply(GLSLstd450InverseSqrt);
      case kRsqc:
        return ClampInfinities(Apply(GLSLstd450InverseSqrt));
      case kRsqf:
        return FlushInfinities(Apply(GLSLstd450InverseSqrt));
      case kSqrt:
        return Apply(GLSLstd450Sqrt);
      case kSin:
        return Apply(GLSLstd450Sin);
      case kCos:
        return Apply(GLSLstd450Cos);
      case kSetpEq:
      case kSetpNe:
      case kSetpGt:
      case kSetpGe:
        return SetPredicate(CompareWithZero(), 1.0f);
      case kSetpInv:
        // An x of 1 sets the predicate and gives 0. An x of 0 clears it and gives 1, and another
        // value clears it and is kept.
        return SetPredicate(x_ == 1.0f, Replace(x_, 0.0f, 1.0f));
      case kSetpPop: {
        // x is a nesting depth: 3 gives 2 with the predicate clear, 1 gives 0 with it set. A depth
        // of 0 would fall to -1, but it also sets the predicate and gives 0.
        const Value depth = x_ - 1.0f;
        return SetPredicate(depth <= 0.0f, depth);
      }
      case kSetpRstr:
        return SetPredicate(x_ == 0.0f, x_);
      case kSetpClr:
        ctx_.guest.predicate.Store(false);
        // Taking 1 from FLT_MAX rounds back to FLT_MAX, so a later setp_pop or setp_rstr on this
        // result leaves the predicate clear.
        return Float(ctx_.builder, FLT_MAX);
      case kKillsEq:
      case kKillsGt:
      case kKillsGe:
      case kKillsNe:
      case kKillsOne:
        KillPixel(ctx_, Compare(comparison_, x_, opcode_ == kKillsOne ? 1.0f : 0.0f), pending_eM);
        return Float(ctx_.builder, 0.0f);
      case kRetainPrev:
        return {};
    }
    ctx_.emit_translation_error("Unknown ALU scalar operation", /*is_fatal=*/true);
    return {};
  }

 private:
  // Still the preceding value, because the caller stores this operation's result only after Emit
  // returns.
  Value Previous() const { return ctx_.guest.previous_scalar.Load(); }
  Value Apply(GLSLstd450 function) const { return Glsl(function, {x_}); }
  Value CompareWithZero() const { return Compare(comparison_, x_, 0.0f); }

  Value MultiplyXBy(Value factor) const {
    // Zero times infinity is NaN in the host's arithmetic, hence the correction below. A square
    // skips it, since even -0.0 squared is already +0.0.
    const Value product = x_ * factor;
    // A square cannot be zero times infinity.
    if (x_.SameAs(factor)) return product;
    return ZeroIfAnyOperandIsZero(product, x_, factor);
  }

  Value MultiplyByValidPrevious() const {
    const Value previous = Previous();
    // y only decides validity; the product is x times the previous scalar. With previous 2 and x
    // 3, a y of 1 gives 6 and a y of 0 gives -FLT_MAX. That result fails the first test when it is
    // the next previous scalar, so the invalid state carries along a chain.
    const Value is_valid = previous != -FLT_MAX && IsFinite(previous) && IsFinite(y_) && y_ > 0.0f;
    return IfElse(
        is_valid, [&] { return MultiplyXBy(previous); }, -FLT_MAX, kMayFlatten);
  }

  // Every setp operation gives 0 when it sets the predicate.
  Value SetPredicate(Value predicate, Term result_when_clear) const {
    // The result is selected by the condition itself, so it does not depend on reading the
    // predicate back.
    ctx_.guest.predicate.Store(predicate);
    return Select(predicate, 0.0f, result_when_clear);
  }

  Context& ctx_;
  // Must stay declared before comparison_, whose initializer reads it.
  ScalarOpcode opcode_;
  spv::Op comparison_;
  LoadedOperand first_;
  Value x_, y_;
};

}  // namespace

// The constructor loads the operands before Emit carries out a side effect.
Value ProcessScalarAluOperation(Context& ctx, const ParsedAluInstruction& instruction,
                                uint8_t pending_eM) {
  return ScalarOperation(ctx, instruction).Emit(pending_eM);
}

}  // namespace qor::graphics::spirv

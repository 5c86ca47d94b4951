// The vector half of an ALU instruction.
#include <array>
#include <vector>

#include "qor/base/bits.h"
#include "qor/graphics/spirv/alu/arithmetic.h"
#include "qor/graphics/spirv/alu/operations.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/operands.h"

namespace qor::graphics::spirv {
namespace {

using ucode::VectorOpcode;

// Bit i stands for component i, in the form that Get, Multiply and used_ share.
constexpr uint32_t kX = 0b0001, kY = 0b0010, kZ = 0b0100, kW = 0b1000, kAll = 0b1111;

// The comparison of each opcode that compares, OpNop for the others. Only not-equal holds for a
// NaN.
constexpr spv::Op kEq = spv::OpFOrdEqual, kNe = spv::OpFUnordNotEqual, kGt = spv::OpFOrdGreaterThan,
                  kGe = spv::OpFOrdGreaterThanEqual, kLt = spv::OpFOrdLessThan, kNone = spv::OpNop;
// Indexed by the opcode's numeric value, so the entries must keep the enum's order.
constexpr std::array<spv::Op, 30> kOps{
    kNone, kNone, kGe, kLt, kEq, kGt,   kGe,   kNe,   kNone, kNone,  // add to floor
    kNone, kNone, kEq, kGe, kGt, kNone, kNone, kNone, kNone, kNone,  // mad to max4
    kEq,   kNe,   kGt, kGe, kEq, kGt,   kGe,   kNe,   kNone, kGe,    // setp_eq_push to maxa
};

spv::Op GetComparison(VectorOpcode opcode) {
  const auto index = static_cast<size_t>(opcode);
  return index < kOps.size() ? kOps[index] : spv::OpNop;
}

// Gives (t, s, the major axis, the face) for a direction.
Value SelectCubeFace(Value x, Value y, Value z, Value abs_x, Value abs_y, Value abs_z) {
  // In each face function the first two components are the face coordinates, and the major axis
  // keeps its sign. For (0.5, 0.25, -1) this one gives (-0.25, -0.5, -1, 5).
  const auto z_major = [&] {
    const Value negative = z < 0.0f;
    return Vector({-y, Select(negative, -x, x), z, Select(negative, 5.0f, 4.0f)});
  };
  const auto y_major = [&] {
    const Value negative = y < 0.0f;
    return Vector({Select(negative, -z, z), x, y, Select(negative, 3.0f, 2.0f)});
  };
  const auto x_major = [&] {
    const Value negative = x < 0.0f;
    return Vector({-y, Select(negative, z, -z), x, Select(negative, 1.0f, 0.0f)});
  };
  const auto y_or_x_major = [&] { return IfElse(abs_y >= abs_x, y_major, x_major, kMayFlatten); };
  // Ties go to z first and then to y: (1, 1, 1) lands on face 4, and (1, 1, 0) on face 2.
  return IfElse(abs_z >= abs_x && abs_z >= abs_y, z_major, y_or_x_major, kMayFlatten);
}

// Computes only the components that the result uses, packed, or one value for all of them.
class VectorOperation {
 public:
  VectorOperation(Context& ctx, const ParsedAluInstruction& instruction)
      : ctx_(ctx),
        opcode_(instruction.vector_opcode),
        comparison_(GetComparison(opcode_)),
        used_(instruction.vector_result.GetUsedResultComponents()) {
    // The second operand of `cube` only repeats the first in another order.
    const uint32_t count = opcode_ == VectorOpcode::kCube ? 1 : instruction.vector_operand_count;
    // Slots past the count stay default-constructed with a null operand, so a case in Emit may
    // read only what its opcode has. For cube that is a_ alone.
    const std::array operands{&a_, &b_, &c_};
    for (uint32_t i = 0; i < count; ++i) {
      *operands[i] = LoadedOperand(ctx, instruction.vector_operands[i]);
    }
  }

  // A componentwise result is packed from the lowest used bit: for a mask of 0b1010 it holds y and
  // then w. used_ can be 0 only for opcodes with flags, because ProcessVectorAluOperation returns
  // early for the rest.
  Value Emit(uint8_t pending_eM) {
    using enum VectorOpcode;
    switch (opcode_) {
      case kAdd:
        return a_.Get(used_) + b_.Get(used_);
      case kMul:
        return Multiply(a_, b_, used_);
      case kMad:
        return Multiply(a_, b_, used_) + c_.Get(used_);
      case kMax:
      case kMin:
        return MaxOrMin();
      case kMaxA:
        // Rounds to nearest, as the store itself rounds down. It comes before the check of used_,
        // because the address register changes even when no component is written.
        StoreAddressRegister(ctx_, a_.Get(kW) + 0.5f);
        return used_ ? MaxOrMin() : Value();
      case kSeq:
      case kSgt:
      case kSge:
      case kSne:
        return Select(Compare(comparison_, a_.Get(used_), b_.Get(used_)), 1.0f, 0.0f);
      case kFrc:
        return Fract(a_.Get(used_));
      case kTrunc:
        return Trunc(a_.Get(used_));
      case kFloor:
        return Floor(a_.Get(used_));
      case kCndEq:
      case kCndGe:
      case kCndGt:
        // The choice is made per component. A NaN in the first operand fails all three tests and
        // takes the third operand.
        return Select(Compare(comparison_, a_.Get(used_), 0.0f), b_.Get(used_), c_.Get(used_));
      case kDp4:
        return DotProduct(kAll);
      case kDp3:
        return DotProduct(kX | kY | kZ);
      case kDp2Add:
        return DotProduct(kX | kY) + c_.Get(kX);
      case kCube:
        return Cube();
      case kMax4:
        return LargestComponent();
      case kSetpEqPush:
      case kSetpNePush:
      case kSetpGtPush:
      case kSetpGePush:
        return PushPredicate();
      case kKillEq:
      case kKillGt:
      case kKillGe:
      case kKillNe:
        // All four components are compared whatever the result mask says, and one that holds is
        // enough to kill.
        KillPixel(ctx_, Any(Compare(comparison_, a_.Get(kAll), b_.Get(kAll))), pending_eM);
        return Float(ctx_.builder, 0.0f);
      case kDst:
        return DistanceVector();
    }
    ctx_.emit_translation_error("Unknown ALU vector operation", /*is_fatal=*/true);
    return {};
  }

 private:
  // With one operand twice, this is the guest's move.
  Value MaxOrMin() const {
    const Value a = a_.Get(used_);
    // Where the operands surely match, one value serves as both, so whichever way the comparison
    // goes the result is that value, even a NaN.
    return SelectByComparison(comparison_, a, a_.Matches(b_, used_) ? a : b_.Get(used_));
  }

  // Summed in order, because OpDot may round differently.
  Value DotProduct(uint32_t components) const {
    // Multiply applies the guest's zero rule to each product, so a zero beside an infinity adds 0
    // and does not turn the whole sum into NaN.
    const Value products = Multiply(a_, b_, components);
    Value sum = products[0];
    for (uint32_t i = 1; i < products.width(); ++i) sum = sum + products[i];
    return sum;
  }

  // The direction arrives as (z, z, x, y).
  Value Cube() const {
    // The mask skips the repeated z and packs the rest as (z, x, y), which is why the indices
    // below run 1, 2, 0.
    const Value zxy = a_.Get(kX | kZ | kW);
    const Value size = GetAbsoluteOperand(zxy, a_.operand());
    const Value face = SelectCubeFace(zxy[1], zxy[2], zxy[0], size[1], size[2], size[0]);
    // Component 2, the major axis, is returned doubled. The direction (0.5, 0.25, -1) thus ends as
    // (-0.25, -0.5, -2, 5).
    return PackUsed([&](uint32_t i) { return i == 2 ? face[i] * 2.0f : face[i]; });
  }

  Value LargestComponent() const {
    // Collects the source components that the swizzle reads, so a repeated one is compared once:
    // xxyy gives 0b0011 and a single NMax. Order does not matter to a maximum.
    uint32_t read = 0;
    for (uint32_t i = 0; i < 4; ++i) read |= 1u << a_.operand().GetComponent(i);
    // Modifiers go on the unswizzled storage, since the bits collected above number its
    // components.
    const Value modified = ApplyOperandModifiers(a_.storage(), a_.operand());
    Value largest;
    for (uint32_t i : SetBits(read)) {
      // NMax prefers a number to a NaN, so the result is NaN only if every component read is NaN.
      largest = largest.exists() ? NMax(largest, modified[i]) : modified[i];
    }
    return largest;
  }

  Value PushPredicate() const {
    // The predicate comes from the w components, the returned depth from x. The store precedes the
    // check of used_, because the predicate changes even without a result.
    ctx_.guest.predicate.Store(a_.Get(kW) == 0.0f && Compare(comparison_, b_.Get(kW), 0.0f));
    if (!used_) return {};
    const Value depth = a_.Get(kX);
    // Passing at depth 0 gives -1 + 1 = 0, which stays active. Failing there gives 1, and a depth
    // of 2 becomes 3 whatever the comparison says.
    return Select(depth == 0.0f && Compare(comparison_, b_.Get(kX), 0.0f), -1.0f, depth) + 1.0f;
  }

  Value DistanceVector() const {
    // The full vector is (1, a.y * b.y, a.z, b.w), and only the y product needs the zero rule.
    return PackUsed([&](uint32_t i) {
      switch (1u << i) {
        case kX:
          return Float(ctx_.builder, 1.0f);
        case kY:
          return Multiply(a_, b_, kY);
        case kZ:
          return a_.Get(kZ);
        default:
          return b_.Get(kW);
      }
    });
  }

  template <typename ComputeComponent>
  Value PackUsed(ComputeComponent compute) const {
    // compute runs only for used components, in rising order, so unused ones emit no instructions
    // and the packing agrees with Get.
    std::vector<Value> components;
    for (uint32_t i : SetBits(used_)) components.push_back(compute(i));
    return Vector(components);
  }

  Context& ctx_;
  // Must stay declared before comparison_, whose initializer reads it.
  VectorOpcode opcode_;
  spv::Op comparison_;
  uint32_t used_;
  LoadedOperand a_, b_, c_;
};

}  // namespace

// With no used component and no opcode flags, nothing is emitted, not even operand loads. An
// opcode with flags goes on without a result, which is why maxa and the push operations check
// used_ for themselves.
Value ProcessVectorAluOperation(Context& ctx, const ParsedAluInstruction& instruction,
                                uint8_t pending_eM) {
  if (!instruction.vector_result.GetUsedResultComponents() &&
      !ucode::GetOpcodeInfo(instruction.vector_opcode).flags) {
    return {};
  }
  return VectorOperation(ctx, instruction).Emit(pending_eM);
}

}  // namespace qor::graphics::spirv

// What the vector and the scalar half of an ALU instruction have in common.
#pragma once

#include <cstdint>

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// An operand whose register or constant has been loaded whole.
class LoadedOperand {
 public:
  LoadedOperand() = default;
  LoadedOperand(Context& ctx, const InstructionOperand& operand);

  const InstructionOperand& operand() const { return *operand_; }
  Value storage() const { return storage_; }
  // The components in a mask, packed, with the operand's swizzle and modifiers.
  Value Get(uint32_t components) const;
  // Whether both operands are certain to give the same values for those components.
  bool Matches(const LoadedOperand& other, uint32_t components) const;

 private:
  const InstructionOperand* operand_ = nullptr;
  Value storage_;
};

// The guest's rule that zero times anything, even infinity or NaN, is +0: `product` of `a` and `b`.
Value ZeroIfAnyOperandIsZero(Value product, Value a, Value b);
// The guest's product of the same components of two operands.
Value Multiply(const LoadedOperand& a, const LoadedOperand& b, uint32_t components);

// `a` where the comparison with `b` holds, else `b`: with a NaN, that is always `b`.
Value SelectByComparison(spv::Op comparison, Value a, Value b);

// Sets a0 to the value rounded down and limited to its range.
void StoreAddressRegister(Context& ctx, Value value);

// Marks the pixel as killed where the condition holds. The shader runs on, so the export data that
// is pending goes to memory first. A vertex shader has nothing to kill.
void KillPixel(Context& ctx, Value condition, uint8_t pending_eM);

}  // namespace qor::graphics::spirv

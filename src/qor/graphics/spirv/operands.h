#pragma once

// Reading the operands of ALU and fetch instructions, and storing their results. Component masks
// have x in bit 0; a value for a mask holds just the mask's components, in ascending order.

#include <array>
#include <cstdint>

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// The int index into the register array or the packed float constants. May be out of range.
Value GetStorageAddressingIndex(Context& ctx, InstructionStorageAddressingMode mode,
                                uint32_t storage_index, bool is_float_constant);

// The whole float4 register or float constant; zeros when a relative index is out of range.
Value LoadOperandStorage(Context& ctx, const InstructionOperand& operand);

// The swizzle alone. No value for an empty mask.
Value GetUnmodifiedOperandComponents(Value storage, const InstructionOperand& operand,
                                     uint32_t components);
// The absolute value, then the negation.
Value ApplyOperandModifiers(Value value, const InstructionOperand& operand,
                            bool invert_negate = false, bool force_absolute = false);
// The swizzle and the modifiers.
Value GetOperandComponents(Value storage, const InstructionOperand& operand, uint32_t components,
                           bool invert_negate = false, bool force_absolute = false);
// Components x and y with modifiers. When both read one component, the first is SameAs the second.
std::array<Value, 2> GetOperandScalarXY(Value storage, const InstructionOperand& operand,
                                        bool invert_negate = false, bool force_absolute = false);
// The magnitude of a value that has been through the operand's modifiers.
Value GetAbsoluteOperand(Value value, const InstructionOperand& operand);

// `value` holds the result's used components, or one scalar for all of them; with no value they are
// written as 0. A result whose target this translation lacks is dropped.
void StoreResult(Context& ctx, const InstructionResult& result, Value value,
                 bool export_address_allowed = false);

}  // namespace qor::graphics::spirv

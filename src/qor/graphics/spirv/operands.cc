/*
 * Emits the reads of instruction operands. A read goes in two stages: LoadOperandStorage fetches
 * the whole four-component register or constant, and the component functions then apply the
 * swizzle, the absolute value and the negation to it. Splitting them lets a caller load once and
 * take different components from the same value.
 */
#include "qor/graphics/spirv/operands.h"

#include <span>

namespace qor::graphics::spirv {

using AddressingMode = InstructionStorageAddressingMode;

Value GetStorageAddressingIndex(Context& ctx, AddressingMode mode, uint32_t storage_index,
                                bool is_float_constant) {
  if (mode == AddressingMode::kAbsolute) {
    if (is_float_constant) {
      // Float constants are stored packed, so a fixed index is translated here. A relative index
      // is used untranslated and therefore needs a map that leaves the constants at their own
      // numbers.
      storage_index = ctx.shader.constant_register_map().GetPackedFloatConstantIndex(storage_index);
    }
    return Int(ctx.builder, static_cast<int32_t>(storage_index));
  }
  const Value base = mode == AddressingMode::kLoopRelative ? ctx.guest.loop_address[0].Load()
                                                           : ctx.guest.address_register.Load();
  return storage_index == 0 ? base : base + storage_index;
}

Value LoadOperandStorage(Context& ctx, const InstructionOperand& operand) {
  const bool is_constant = operand.source == OperandSource::kFloatConstant;
  const uint32_t count =
      is_constant ? ctx.shader.constant_register_map().float_count : ctx.register_count;
  // With a count of zero the array was never declared, so there is nothing to index.
  if (count == 0) return Float(ctx.builder, 0.0f, 4);

  const Pointer storage = is_constant ? ctx.resources.float_constants[0] : ctx.guest.registers;
  const Value index =
      GetStorageAddressingIndex(ctx, operand.addressing_mode, operand.index, is_constant);
  if (operand.addressing_mode == AddressingMode::kAbsolute) return storage[index].Load();
  // Read as unsigned, -1 becomes 0xFFFFFFFF, so one comparison catches indexes below zero as well
  // as those past the end.
  const Value in_range = AsUint(index) < count;
  // The load runs whichever way the outer selection goes, so the index itself must be replaced by
  // 0 to stay inside the array.
  return Select(in_range, storage[Select(in_range, index, 0)].Load(), 0.0f);
}

Value GetUnmodifiedOperandComponents(Value storage, const InstructionOperand& operand,
                                     uint32_t components) {
  std::array<uint32_t, 4> sources{};
  size_t count = 0;
  for (uint32_t i = 0; i < sources.size(); ++i) {
    // Mask 0b1010 gives two sources, those of y and w, in that order.
    if (components & (1u << i)) sources[count++] = operand.GetComponent(i);
  }
  return count == 0 ? Value() : storage.Swizzle(std::span(sources).first(count));
}

Value ApplyOperandModifiers(Value value, const InstructionOperand& operand, bool invert_negate,
                            bool force_absolute) {
  if (!value.exists()) return value;
  if (force_absolute || operand.is_absolute_value) value = Abs(value);
  // The two negations cancel: a negated operand read with invert_negate comes out with its sign
  // unchanged.
  return invert_negate != operand.is_negated ? -value : value;
}

Value GetOperandComponents(Value storage, const InstructionOperand& operand, uint32_t components,
                           bool invert_negate, bool force_absolute) {
  return ApplyOperandModifiers(GetUnmodifiedOperandComponents(storage, operand, components),
                               operand, invert_negate, force_absolute);
}

std::array<Value, 2> GetOperandScalarXY(Value storage, const InstructionOperand& operand,
                                        bool invert_negate, bool force_absolute) {
  const Value x = GetOperandComponents(storage, operand, 0b01, invert_negate, force_absolute);
  // Returning the very same value lets callers detect the shared component by identity.
  if (operand.GetComponent(0) == operand.GetComponent(1)) return {x, x};
  return {x, GetOperandComponents(storage, operand, 0b10, invert_negate, force_absolute)};
}

// An absolute operand without negation is already non-negative and needs no second Abs. This holds
// for values read without invert_negate, which is not looked at here.
Value GetAbsoluteOperand(Value value, const InstructionOperand& operand) {
  return operand.is_absolute_value && !operand.is_negated ? value : Abs(value);
}

}  // namespace qor::graphics::spirv

/*
 * Emits one guest ALU instruction as predication, the vector and scalar operations, then their
 * stores.
 */
#include "qor/graphics/spirv/alu/alu.h"

#include "qor/graphics/spirv/alu/operations.h"
#include "qor/graphics/spirv/control_flow.h"
#include "qor/graphics/spirv/operands.h"

namespace qor::graphics::spirv {

void ProcessAluInstruction(Context& ctx, const ParsedAluInstruction& alu, uint8_t pending_eM) {
  if (alu.IsNop()) return;
  UpdateInstructionPredication(ctx, alu.is_predicated, alu.predicate_condition);

  // Both values are computed before either is stored, so the scalar operation cannot read the
  // vector's new result.
  const Value vector = ProcessVectorAluOperation(ctx, alu, pending_eM);
  Value scalar = ProcessScalarAluOperation(ctx, alu, pending_eM);
  if (scalar.exists()) {
    ctx.guest.previous_scalar.Store(scalar);
  } else if (alu.scalar_result.GetUsedWriteMask()) {
    // With no new value, a used scalar result repeats the previous one.
    scalar = ctx.guest.previous_scalar.Load();
  }

  const bool has_stream =
      alu.GetMemExportStreamConstant() != ParsedAluInstruction::kNoStreamConstant;
  StoreResult(ctx, alu.vector_result, vector, /*export_address_allowed=*/has_stream);
  StoreResult(ctx, alu.scalar_result, scalar);

  const uint32_t flags =
      ucode::GetOpcodeInfo(alu.vector_opcode).flags | ucode::GetOpcodeInfo(alu.scalar_opcode).flags;
  // Comes last, so both stores still use the predication set above.
  if (flags & ucode::kChangesPredicate) NotePredicateWritten(ctx);
}

}  // namespace qor::graphics::spirv

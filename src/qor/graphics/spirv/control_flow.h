#pragma once

// Guest control flow as structured SPIR-V. The guest may jump anywhere, so its program is the body
// of one loop around a switch on the program counter: a label is a case that the previous one falls
// into, a jump continues the loop with a new counter, and the end breaks out. A program without
// labels needs no switch.

#include <cstdint>

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

void BeginMainLoop(Context& ctx);
// Joins every way in which the guest program ends. For rectangles, which may run it again, the
// build point is then still inside the loop.
void EndGuestProgram(Context& ctx);
void EndMainLoop(Context& ctx);
// Ends the current block by going on at a control-flow index.
void ContinueAt(Context& ctx, uint32_t cf_index);

// False from a jump or an end until the next label or merge. Nothing may be emitted meanwhile; the
// translator skips ALU and fetch instructions there, so their emitters need not ask.
inline bool IsReachable(const Context& ctx) { return !ctx.builder.isBuildPointTerminated(); }

void ProcessLabel(Context& ctx, uint32_t cf_index);
void ProcessExecInstructionBegin(Context& ctx, const ParsedExecInstruction& exec);
void ProcessExecInstructionEnd(Context& ctx, const ParsedExecInstruction& exec);
void ProcessLoopStartInstruction(Context& ctx, const ParsedLoopStartInstruction& loop);
void ProcessLoopEndInstruction(Context& ctx, const ParsedLoopEndInstruction& loop);
void ProcessJumpInstruction(Context& ctx, const ParsedJumpInstruction& jump);
void ProcessAllocInstruction(Context& ctx, const ParsedAllocInstruction& alloc, uint8_t pending_eM);

// Before each ALU or fetch instruction: opens, keeps or closes the selection on the predicate.
void UpdateInstructionPredication(Context& ctx, bool predicated, bool condition);
// After an instruction that wrote the predicate, so that what follows tests the new value.
void NotePredicateWritten(Context& ctx);

}  // namespace qor::graphics::spirv
